// SchematicDataset: the root object of one schematic dataset.
//
// The host's storage side creates it by its class identifier and attaches the
// storage object (its StoredDataset) through ISchematicDatasetImpl::
// putref_DBDataset. On top of the storage object the dataset keeps the design
// layer: the name registries of its data sources, diagram templates, element
// classes and user dispatches and the list of its class entries, loaded from
// storage on first use; the schema-modified and design-mode flags and the
// schema save; the context variables of the class queries; the in-memory
// workspace; and its events.
//
// The children keep a plain pointer to this object and call its registry
// operations below directly (lookups, renames, removals); all other traffic goes
// through COM interfaces. Every child has the dataset's ISchematicDataset as its
// parent, so that the dataset lives as long as any of its children is held.
//
// The work of the lazy load, of new children and of the schema save that the
// children's classes carry out is reached through SchemaSteps.
#pragma once

#include <array>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "com/com_ptr.h"
#include "components/listener_tracker.h"
#include "dataset/child_hold.h"
#include "dataset/event_triggers.h"
#include "dataset/name_registry.h"
#include "dataset/storage_facade.h"
#include "frame/connection_point_container.h"
#include "frame/heap_array.h"
#include "interfaces/child_reference.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/dataset_context.h"
#include "interfaces/dataset_design.h"
#include "interfaces/features.h"
#include "interfaces/schematic_dataset.h"
#include "interfaces/table_layouts.h"

namespace orvo {

// ISchematicDataset and ISchematicDatasetImpl each pass an operation named
// PassThrough on to the storage object, to two different interfaces of it, and
// ISchematicDataset shares get_Workspace with IDataset (each reaches the
// storage object's own interface); these parts give each its own name.
struct DatasetPassThroughPart : ISchematicDataset {
  HRESULT PassThrough(IUnknown* argument) final { return PassThroughToDBDataset(argument); }
  HRESULT get_Workspace(IWorkspace** workspace) final { return GetDBDatasetWorkspace(workspace); }
  virtual HRESULT PassThroughToDBDataset(IUnknown* argument) = 0;
  virtual HRESULT GetDBDatasetWorkspace(IWorkspace** workspace) = 0;
};
struct DatasetImplPassThroughPart : ISchematicDatasetImpl {
  HRESULT PassThrough(IUnknown* argument) final { return PassThroughToStoredDataset(argument); }
  virtual HRESULT PassThroughToStoredDataset(IUnknown* argument) = 0;
};

class SchematicDataset final
    : public ConnectionPointContainer,
      public DatasetStorageFacade<SchematicDataset>,
      public Delegating<SchematicDataset, DatasetPassThroughPart>,
      public Delegating<SchematicDataset, DatasetImplPassThroughPart>,
      public Delegating<SchematicDataset, ISchematicDatasetContext>,
      public Delegating<SchematicDataset, ISchematicDatasetImport>,
      public Delegating<SchematicDataset, ISchematicDatasetDesign>,
      public AlgorithmEventsTriggerPart<SchematicDataset>,
      public DatasetEventsTriggerPart<SchematicDataset>,
      public InternalEventsTriggerPart<SchematicDataset>,
      public Delegating<SchematicDataset, ISchematicDataSourceContainer>,
      public Delegating<SchematicDataset, ISchematicElementClassContainer>,
      public Delegating<SchematicDataset, ISchematicDiagramClassContainer>,
      public Delegating<SchematicDataset, ISchematicUserDispatchContainer>,
      public Delegating<SchematicDataset, ISchematicDiagramClassEntryContainer>,
      public Delegating<SchematicDataset, ISchematicDatasetMigration> {
 public:
  // The four name registries.
  enum class Registry { kDataSources, kElementClasses, kDiagramClasses, kUserDispatches };

  // Raises std::bad_alloc when a table or a connection point cannot be had.
  explicit SchematicDataset(IUnknown* outer = nullptr);
  ~SchematicDataset() override;

  const OLECHAR* GetClassName() override { return u"SchematicDataset"; }
  HRESULT GetClassID(CLSID* clsid) override;
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }
  // The last release: every child is let go while the count is held above 0, so
  // that nothing the children do on the way brings it to 0 again.
  void FinalRelease() override;

  // -------------------------------------------------------------------------
  // For the children and the schema steps

  ISchematicDBDataset* Storage() const { return storage_.Get(); }
  // Where the geodatabase interfaces go (storage_facade.h): the storage object.
  ComPtr<IUnknown> ForwardingTarget() const { return ComPtr<IUnknown>(storage_.Get()); }
  // IDataset::Delete: the stored dataset deletes itself when it may (see
  // CheckStoredDatasetDeletable), and the dataset then lets go of it.
  HRESULT DeleteStoredDataset();
  bool LegacyModelPending() const { return legacy_ != VARIANT_FALSE; }
  bool IsLoaded() const { return loaded_ != VARIANT_FALSE; }
  bool InDesignMode() const { return designMode_ != VARIANT_FALSE; }
  // The flag behind the object classes' component check.
  BYTE ComponentCheck() const { return componentCheck_; }
  void SetComponentCheck(BYTE check) { componentCheck_ = check; }
  // The dataset's ISchematicDataset, uncounted: the parent of every child.
  ISchematicDataset* AsParent() { return static_cast<DatasetPassThroughPart*>(this); }

  // Loads the registries on first use: S_OK once loaded, E_FAIL without a
  // storage object; for a dataset of an older release the legacy import's result.
  HRESULT EnsureLoaded();

  // Lookups by name. E_POINTER for a null out, which is cleared; S_FALSE for a
  // null name or none found. A parent filter, when given, keeps only a class
  // whose parent is that object (the same pointer or the same COM identity).
  HRESULT FindDataSourceByName(BSTR name, ISchematicDataSource** dataSource);
  HRESULT FindUserDispatchByName(BSTR name, ISchematicUserDispatch** dispatch);
  HRESULT FindElementClassByName(BSTR name, IUnknown* parent, ISchematicElementClass** found);
  HRESULT FindDiagramClassByName(BSTR name, IUnknown* parent, ISchematicDiagramClass** found);
  // An element class of that name before a template of that name; with a
  // parent, only among the classes of the parent's kind. The out is not
  // cleared first.
  HRESULT FindObjectClassByName(BSTR name, IUnknown* parent, ISchematicObjectClass** found);

  // Removals, called by a child while it terminates: the registry lets go of
  // the child under its present name, when that name is the child's. A child
  // the registry does not hold changes nothing: SCH_E_OBJECT_DELETED.
  HRESULT RemoveDataSource(ISchematicDataSource* dataSource);
  HRESULT RemoveElementClass(ISchematicElementClass* elementClass);
  HRESULT RemoveDiagramClass(ISchematicDiagramClass* diagramClass);
  HRESULT RemoveUserDispatch(ISchematicUserDispatch* dispatch);
  // Tells every template and element class that `dataSource` left the
  // registry, so that none keeps it as its query data source.
  void ForgetQueryDataSource(ISchematicDataSource* dataSource);
  // Tells every template and element class that `child` (a data source or a
  // user dispatch) leaves the registry, so that no attribute keeps it.
  void ForgetHeldChild(IUnknown* child);

  // Renames, called by a child before it takes its new name: the child moves
  // to the new key; a name already taken (its present one included) is refused,
  // and so is a name the child cannot be stored under (see CheckChildName).
  HRESULT RenameDataSource(ISchematicDataSource* dataSource, BSTR newName);
  HRESULT RenameElementClass(ISchematicElementClass* elementClass, BSTR newName);
  HRESULT RenameDiagramClass(ISchematicDiagramClass* diagramClass, BSTR newName);

  // Refuses a name that a child of the registry cannot have: none at all (null
  // or empty), answered with `noNameCode`, or one longer than the NAME column
  // of its stored rows, SCH_E_NAME_TOO_LONG through the ErrorReporter.
  HRESULT CheckChildName(Registry registry, BSTR name, HRESULT noNameCode);

  // Keeps the child held by `child` under `key` (the registry's key of its name):
  // S_OK, and the hold is the registry's; a key already present is refused with
  // the registry's SCH_E_..._EXISTS through the ErrorReporter, and the hold
  // stays with the caller; E_OUTOFMEMORY when no room can be had.
  HRESULT RegisterChild(Registry registry, std::u16string_view key, ChildHold& child);
  // Lets go of the child under `key` when it is `child`: 0 removed, 1 absent.
  int UnregisterChild(Registry registry, std::u16string_view key, ISchematicChildReference* child);
  // The registry's key of a name, and the child kept under a key (or null).
  String KeyOf(Registry registry, std::u16string_view name) const;
  ISchematicChildReference* FindChild(Registry registry, std::u16string_view key) const;
  // The children of a registry in enumeration order, uncounted.
  std::vector<ISchematicChildReference*> Children(Registry registry) const;
  // The same children asked for I (those that answer it), counted. Raises
  // std::bad_alloc when out of memory.
  template <class I>
  std::vector<ComPtr<I>> ChildrenAs(Registry registry) const {
    std::vector<ComPtr<I>> items;
    for (ISchematicChildReference* child : Children(registry)) {
      ComPtr<I> item;
      if (SUCCEEDED(child->QueryInterface(I::iid, item.PutVoid())) && item) {
        items.push_back(std::move(item));
      }
    }
    return items;
  }

  // Opens the system table of `nameTemplate` ("SCH%d_DATASRC", ...) of
  // `storage` and searches it without a filter, recycling.
  static HRESULT OpenSystemTable(ISchematicDBDataset* storage, const OLECHAR* nameTemplate,
                                 ICursor** cursor);
  // A name map of the table creation, whose values it holds counted: an
  // insertion takes a reference on the value (and drops the one on a value it
  // replaces); E_OUTOFMEMORY when no room can be had.
  using CountedMap = HashMap<String, IUnknown*>;
  static HRESULT RegisterCounted(CountedMap& map, std::u16string_view key, IUnknown* value) {
    return map.TryInsertAddRef(key, value);
  }
  // Releases every value and empties the map.
  static void ReleaseRegistryValues(CountedMap& map) { map.ReleaseValuesAndClear(); }

  // Whether `name` is a column of `layout`, compared without regard to case.
  static bool IsDescriptorColumn(std::u16string_view name, const TableDescriptor& layout);

  // The stored rows of a registry's kind that this dataset loaded or created,
  // by ID. A save deletes only rows of its own: a row that failed to load, or
  // that another session added since, is never taken for an orphan. Raises
  // std::bad_alloc when out of memory.
  void RememberStoredRow(Registry registry, LONG id) {
    storedRows_[static_cast<size_t>(registry)].insert(id);
  }
  void ForgetStoredRow(Registry registry, LONG id) {
    storedRows_[static_cast<size_t>(registry)].erase(id);
  }
  bool KnowsStoredRow(Registry registry, LONG id) const {
    return storedRows_[static_cast<size_t>(registry)].count(id) != 0;
  }

  // The class-entry list. Its load is a schema step.
  HRESULT AppendClassEntry(ISchematicDiagramClassEntry* entry);
  HRESULT FindClassEntry(ISchematicDiagramClass* diagramClass, ISchematicElementClass* elementClass,
                         ISchematicDiagramClassEntry** entry);
  HRESULT RemoveClassEntry(ISchematicDiagramClassEntry* entry);
  HRESULT TerminateClassEntriesOf(IUnknown* objectClass);
  void TerminateClassEntries();
  HRESULT SaveClassEntries();
  HRESULT WriteClassEntries();

  // For the trigger parts.
  IUnknown* EventSource() { return NonDelegatingUnknown(); }
  IUnknown* ListenerTracker() const { return tracker_.Get(); }

  // -------------------------------------------------------------------------
  // ISchematicDataset
  HRESULT get_ID(LONG* id) override;
  HRESULT GetDBDatasetWorkspace(IWorkspace** workspace) override;
  HRESULT get_SchemaModified(VARIANT_BOOL* modified) override;
  HRESULT put_SchemaModified(VARIANT_BOOL modified) override;
  HRESULT SaveSchema(LONG reserved, VARIANT_BOOL force) override;
  HRESULT get_MireloDiagrams(IEnumMireloDiagram** diagrams) override;
  HRESULT CreateSchematicDiagramClass(BSTR name, ISchematicDiagramClass** created) override;
  HRESULT CreateSchematicElementClass(BSTR name, LONG elementType,
                                      ISchematicElementClass** created) override;
  HRESULT CreateSchematicDataSource(BSTR name, ISchematicConnection* connection,
                                    ISchematicDataSource** created) override;
  HRESULT PassThroughToDBDataset(IUnknown* argument) override;
  HRESULT get_DefaultSchematicDataSource(ISchematicDataSource** dataSource) override;
  HRESULT get_DesignMode(VARIANT_BOOL* designMode) override;
  HRESULT put_DesignMode(VARIANT_BOOL designMode) override;

  // ISchematicDatasetImpl
  HRESULT get_LegacyModelPending(VARIANT_BOOL* pending) override;
  HRESULT get_DBDataset(ISchematicDBDataset** storage) override;
  HRESULT get_MireloWorkspace(IMireloWorkspaceImpl** workspace) override;
  HRESULT putref_DBDataset(ISchematicDBDataset* storage) override;
  HRESULT GetSchematicDataSourceByID(LONG id, ISchematicDataSource** dataSource) override;
  HRESULT GetSchematicDiagramClassByID(LONG id, ISchematicDiagramClass** diagramClass) override;
  HRESULT GetSchematicElementClassByID(LONG id, ISchematicElementClass** elementClass) override;
  HRESULT GetChildObjectClasses(IUnknown* parent, IEnumSchematicObjectClass** children) override;
  HRESULT GetChildDiagramClasses(ISchematicDiagramClass* parent,
                                 IEnumSchematicDiagramClass** children) override;
  HRESULT GetChildElementClasses(ISchematicElementClass* parent,
                                 IEnumSchematicElementClass** children) override;
  HRESULT CreateSchematicUserDispatch(BSTR name, ISchematicUserDispatch** created) override;
  HRESULT CreateSchematicDiagramClassEntry(ISchematicDiagramClass* diagramClass,
                                           ISchematicElementClass* elementClass,
                                           ISchematicDiagramClassEntry** created) override;
  HRESULT get_IsLoaded(VARIANT_BOOL* loaded) override;
  HRESULT Migrate(LONGLONG value1, VARIANT_BOOL flag, LONG value2, LONGLONG value3, LONG value4,
                  LONGLONG value5, IUnknown* progress) override;
  HRESULT PassThroughToStoredDataset(IUnknown* argument) override;

  // ISchematicDatasetMigration
  HRESULT Migrate(LONGLONG value1, VARIANT_BOOL flag1, LONG value2, LONGLONG value3,
                  VARIANT_BOOL flag2, LONG value4, LONGLONG value5, IUnknown* progress) override;

  // ISchematicDatasetContext
  HRESULT SetProperty(BSTR name, VARIANT value) override;
  HRESULT GetProperty(BSTR name, VARIANT* value) override;
  HRESULT ResetProperties() override;

  // ISchematicDatasetImport, ISchematicDatasetDesign
  HRESULT ImportFeatureClass(IObjectClass* source, ISchematicDiagramClass* diagramClass,
                             VARIANT_BOOL useElementType, LONG elementType) override;
  HRESULT ImportLayer(IUnknown* featureLayer, ISchematicDiagramClass* diagramClass,
                      VARIANT_BOOL withSymbology, VARIANT_BOOL replaceSymbology) override;
  HRESULT GetUnusedSchematicDataSources(IUnknown* cancelTracker,
                                        IEnumSchematicDataSource** dataSources) override;

  // The containers
  HRESULT get_SchematicDataSources(IEnumSchematicDataSource** dataSources) override;
  HRESULT GetSchematicDataSource(BSTR name, ISchematicDataSource** dataSource) override;
  HRESULT get_SchematicElementClasses(IEnumSchematicElementClass** classes) override;
  HRESULT GetSchematicElementClass(BSTR name, ISchematicElementClass** elementClass) override;
  HRESULT get_SchematicDiagramClasses(IEnumSchematicDiagramClass** templates) override;
  HRESULT GetSchematicDiagramClass(BSTR name, ISchematicDiagramClass** diagramClass) override;
  HRESULT get_SchematicUserDispatches(IEnumSchematicUserDispatch** dispatches) override;
  HRESULT GetSchematicUserDispatch(BSTR name, ISchematicUserDispatch** dispatch) override;
  HRESULT get_SchematicDiagramClassEntries(IUnknown* objectClass,
                                           IEnumSchematicDiagramClassEntry** entries) override;
  HRESULT GetSchematicDiagramClassEntry(ISchematicDiagramClass* diagramClass,
                                        ISchematicElementClass* elementClass,
                                        ISchematicDiagramClassEntry** entry) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  NameRegistry& RegistryOf(Registry registry);
  const NameRegistry& RegistryOf(Registry registry) const;

  // The lazy load's two last steps: every template, then every element class,
  // resolves its parent.
  void ResolveParents();
  // Lets go of every child: detached first, then terminated kind by kind.
  void ReleaseAll();
  void ReleaseAllGuarded() noexcept;
  // Tells the storage workspace that this dataset goes.
  void NotifyStorageRelease();

  // Registers a new child made by a schema step and hands it out (the tail of
  // the creations).
  template <class Item>
  HRESULT AddNewChild(Registry registry, BSTR name, ChildHold& made, HRESULT madeResult,
                      Item** created);
  // Moves `child` from its present key to the key of `newName`.
  HRESULT Rekey(Registry registry, IUnknown* child, BString& presentName, BSTR newName,
                HRESULT takenCode);
  // Whether the registry holds `child` itself under the key of `name`.
  bool HoldsChild(Registry registry, IUnknown* child, std::u16string_view name) const;
  // Lets go of `child` under the key of `name`: 0 removed, 1 not registered.
  int Unregister(Registry registry, IUnknown* child, std::u16string_view name);

  VARIANT_BOOL loaded_ = VARIANT_FALSE;
  VARIANT_BOOL legacy_ = VARIANT_FALSE;
  VARIANT_BOOL schemaModified_ = VARIANT_FALSE;
  VARIANT_BOOL designMode_ = VARIANT_FALSE;
  BYTE componentCheck_ = 0;
  ComPtr<IMireloWorkspaceImpl> workspace_;
  ComPtr<IPropertySet> context_;
  ComPtr<ISchematicDBDataset> storage_;
  ComPtr<IListenerTracker> tracker_;
  ISchematicDataSource* defaultDataSource_ = nullptr;  // uncounted: the registry owns it
  HeapArray<ISchematicChildReference*> classEntries_;  // holds that do not count on the dataset
  NameRegistry dataSources_{NameRegistry::Keys::kExact};
  NameRegistry elementClasses_{NameRegistry::Keys::kUpperCase};
  NameRegistry diagramClasses_{NameRegistry::Keys::kUpperCase};
  NameRegistry userDispatches_{NameRegistry::Keys::kExact};
  std::array<std::unordered_set<LONG>, 4> storedRows_;  // by Registry
  int saveDepth_ = 0;      // schema saves running, a save from inside one included
  bool released_ = false;  // ReleaseAll has run
};

}  // namespace orvo
