// MireloDiagram: one open schematic diagram held in memory, the live side of
// one stored diagram of its template.
//
// A template makes it through the installed diagram factory, initialises it
// with (template, name, load mode) and keeps it in its cache of open diagrams
// under its name (classes/schematic_diagram_class.h). The diagram holds:
//   - its elements, in five name tables by element type (element_name_table.h),
//     and two lookup tables of links by base name and by end names;
//   - the change journal of its elements (change_journal.h), applied at once
//     without an edit session, or when the session of the attached edit
//     recorder stops; during a session each change also gives the recorder an
//     undo record (undo_records.h);
//   - its in-memory feature class of each element class (feature_class_cache.h);
//   - its symbology cache (symbology_cache.h);
//   - its stored diagram, spatial reference, flags and user data.
//
// It refers to its template without a count (the template's cache holds no
// reference either). A diagram whose template pointer is null is detached:
// almost every operation then raises SCH_E_OBJECT_DELETED (identifier of
// IMireloDiagram) through the ErrorReporter, "the owner test". A detachment
// takes the diagram out of its template's cache, lets go of its elements,
// feature classes and stored diagram, and is done by the template when it goes
// or when the diagram failed to initialise, and by the diagram's last release.
//
// Its elements refer to it without a count: when it lets go of them it first
// has each forget it, so an element kept longer answers E_FAIL for what needs
// a diagram.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "classes/diagram_factory.h"
#include "com/com_ptr.h"
#include "components/edit_interfaces.h"
#include "diagram/change_journal.h"
#include "diagram/diagram_weak_reference.h"
#include "diagram/element_name_table.h"
#include "diagram/feature_class_cache.h"
#include "diagram/symbology_cache.h"
#include "diagram/undo_records.h"
#include "elements/held_elements.h"
#include "elements/net_lookup.h"
#include "frame/hash_map.h"
#include "frame/unknown.h"
#include "framework/bstring.h"
#include "framework/string.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "interfaces/dataset_context.h"
#include "interfaces/dataset_events.h"
#include "interfaces/diagram.h"
#include "interfaces/element_changes.h"
#include "interfaces/elements.h"
#include "interfaces/features.h"
#include "interfaces/schematic_dataset.h"
#include "interfaces/schematic_objects.h"
#include "storage/interfaces.h"

namespace orvo {

class SchematicDiagramClass;
struct NewElementRow;

// The name tables take names of fewer UTF-16 units than this.
inline constexpr UINT kElementNameLimit = 128;

class MireloDiagram final : public Unknown,
                            public MireloDiagramObject,
                            public Delegating<MireloDiagram, IGeoDataset>,
                            public Delegating<MireloDiagram, ISchematicObject>,
                            public Delegating<MireloDiagram, IMireloObject>,
                            public Delegating<MireloDiagram, IMireloObjectImpl>,
                            public Delegating<MireloDiagram, IMireloDiagram>,
                            public Delegating<MireloDiagram, IMireloDiagramEdit>,
                            public Delegating<MireloDiagram, IMireloDiagramImpl>,
                            public Delegating<MireloDiagram, IMireloNet>,
                            public Delegating<MireloDiagram, IMireloNetImpl>,
                            public Delegating<MireloDiagram, IMireloNetLookahead>,
                            public Delegating<MireloDiagram, IMireloNetFeatureEdit>,
                            public Delegating<MireloDiagram, IMireloFlagManager>,
                            public Delegating<MireloDiagram, IMireloFeatureClassContainer>,
                            public Delegating<MireloDiagram, IMireloDiagramSymbologyImpl>,
                            public Delegating<MireloDiagram, IMireloDiagramWeakSource>,
                            public Delegating<MireloDiagram, IMireloNetLookup>,
                            public Delegating<MireloDiagram, IMireloElementTables> {
 public:
  explicit MireloDiagram(IUnknown* outer = nullptr);
  ~MireloDiagram() override;

  const OLECHAR* GetClassName() override { return u"MireloDiagram"; }
  HRESULT GetClassID(CLSID* clsid) override;
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }
  // A diagram still attached is detached while it can still be reached.
  void FinalRelease() override;

  // -------------------------------------------------------------------------
  // MireloDiagramObject
  IMireloDiagram* AsDiagram() override { return this; }
  // E_UNEXPECTED for a null template or an empty name; else keeps both and the
  // template's dataset, loads by `loadMode`, tells the dataset of a diagram
  // opened in mode 1 or 5, and answers the load's result.
  HRESULT Initialize(SchematicDiagramClass* diagramClass, BSTR name, LONG loadMode) override;

  // -------------------------------------------------------------------------
  // IGeoDataset
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  HRESULT get_Extent(IEnvelope** extent) override;

  // ISchematicObject, IMireloObject, IMireloDiagram: one get_Name.
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_SchematicObjectClass(IObjectClass** objectClass) override;
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override;

  // IMireloObjectImpl
  HRESULT GetUserData(BSTR name, VARIANT* value) override;
  HRESULT SetUserData(BSTR name, VARIANT value) override;
  HRESULT RemoveUserData(BSTR name) override;

  // IMireloDiagram
  HRESULT get_SchematicDiagram(IStoredDiagram** storedDiagram) override;
  HRESULT get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) override;
  // The internal save inside a transaction of the dataset's storage: a save
  // that is taken back leaves the diagram as it was before it.
  HRESULT Save(IUnknown* context) override;
  // Reloads in load mode 1.
  HRESULT Reload() override;
  HRESULT get_Features(IEnumMireloFeature** features) override;
  HRESULT GetFeatureByName(LONG elementType, BSTR name, IMireloFeature** feature) override;
  HRESULT GetFeaturesByType(LONG elementType, IEnumMireloFeature** features) override;
  HRESULT GetFeaturesByClass(ISchematicElementClass* elementClass,
                             IEnumMireloFeature** features) override;
  // Also IMireloDiagramImpl's first operation.
  HRESULT get_IsModified(VARIANT_BOOL* modified) override;
  HRESULT put_IsModified(VARIANT_BOOL modified) override;
  HRESULT get_DiagramFlag(VARIANT_BOOL* flag) override;
  HRESULT put_DiagramFlag(VARIANT_BOOL flag) override;

  // IMireloDiagramEdit
  HRESULT get_CanStartEdit(VARIANT_BOOL* canStart) override;
  HRESULT StartEdit(IOperationRecorder* recorder) override;
  HRESULT StopEdit(IOperationRecorder* recorder, VARIANT_BOOL flag) override;
  HRESULT AbortEdit(IOperationRecorder* recorder) override;

  // IMireloDiagramImpl
  HRESULT get_HasNodesOnLinks(VARIANT_BOOL* hasNodesOnLinks) override;
  HRESULT Detach() override;
  // Moves the diagram to the new name in its template's cache and reloads it
  // from the stored diagram of that name, which the caller renamed first.
  HRESULT Rename(BSTR newName) override;
  HRESULT get_StoredOperations(IUnknown** operations) override;
  HRESULT CopyLayoutTo(IMireloDiagram* target) override;
  HRESULT BeginUpdate() override;
  HRESULT EndUpdate() override;
  HRESULT BeginUpdateEx() override { return BeginUpdate(); }
  HRESULT get_ExtentSource(IUnknown** source) override;
  HRESULT putref_ExtentSource(IUnknown* source) override;
  // The eight steps of a save; the last step's failure, S_OK when none failed.
  HRESULT Save(IUnknown* context, VARIANT_BOOL modifiedOnly, VARIANT_BOOL valuesOnly) override;
  HRESULT UnregisterListener(IUnknown* listener) override;
  HRESULT RegisterListener(IUnknown* listener) override;
  HRESULT get_IsListening(VARIANT_BOOL* listening) override;
  HRESULT put_IsListening(VARIANT_BOOL listening) override;
  HRESULT get_IsReadOnly(VARIANT_BOOL* readOnly) override;
  HRESULT NotifyDataset(IUnknown* first, LONG value, IUnknown* second) override;
  HRESULT get_LastAlgoCLSID(BSTR* clsid) override;
  HRESULT put_LastAlgoCLSID(BSTR clsid) override;
  HRESULT EnsureFeatureClass(ISchematicElementClass* elementClass) override;
  HRESULT SaveProperties() override;
  HRESULT get_DefaultNodeClass(ISchematicElementClass** elementClass) override;
  HRESULT SaveFeatureClasses(ULONG evaluationMode, VARIANT_BOOL valuesOnly) override;
  HRESULT get_UpdateFlag(USHORT* flag) override;
  HRESULT put_UpdateFlag(USHORT flag) override;
  HRESULT put_UpdateValue(ULONG value) override;
  HRESULT ReplayStoredOperations() override;

  // IMireloNet
  HRESULT get_Elements(IEnumMireloElement** elements) override;
  HRESULT GetElementByName(LONG elementType, BSTR name, IMireloElement** element) override;
  // IMireloNetLookup
  HRESULT LendElementByName(LONG elementType, BSTR name, IMireloElement** element) override;
  bool LendLoadNodeClass(ISchematicElementClass** nodeClass, HRESULT* answer) override;
  HRESULT GetElementsByType(LONG elementType, IEnumMireloElement** elements) override;
  HRESULT GetElementsByClass(ISchematicElementClass* elementClass,
                             IEnumMireloElement** elements) override;

  // IMireloElementTables
  HRESULT HoldElementsOfClassType(ISchematicElementClass* elementClass,
                                  HeldElements* held) override;

  // IMireloNetImpl: the registry
  HRESULT AddNode(IUnknown* element) override { return Add(1, element); }
  HRESULT AddLink(IUnknown* element) override { return Add(2, element); }
  HRESULT AddDrawing(IUnknown* element) override { return Add(3, element); }
  HRESULT AddNodeOnLink(IUnknown* element) override { return Add(4, element); }
  HRESULT AddSubLink(IUnknown* element) override { return Add(5, element); }
  HRESULT RemoveNode(IUnknown* element) override { return Remove(1, element); }
  HRESULT RemoveLink(IUnknown* element) override { return Remove(2, element); }
  HRESULT RemoveDrawing(IUnknown* element) override { return Remove(3, element); }
  HRESULT RemoveNodeOnLink(IUnknown* element) override { return Remove(4, element); }
  HRESULT RemoveSubLink(IUnknown* element) override { return Remove(5, element); }
  // IMireloNetImpl: the records of changes
  HRESULT RecordShapeChange(IMireloElementImpl* element) override;
  HRESULT RecordRotationChange(IMireloElementImpl* element) override;
  HRESULT RecordDistanceChange(IMireloElementImpl* element) override;
  HRESULT RecordAssociationsChange(IMireloElementImpl* element) override;
  HRESULT RecordRelationChange(IMireloElementImpl* element, VARIANT_BOOL which) override;
  HRESULT RecordUserDataChange(IMireloElementImpl* element, VARIANT_BOOL which) override;
  HRESULT RecordConnectionChange(IMireloElementImpl* element, VARIANT_BOOL origin) override;
  HRESULT RecordRemove(IMireloElementImpl* element, VARIANT_BOOL noUndo) override;
  HRESULT RecordNodeFlagChange(IMireloElementImpl* node, VARIANT_BOOL root) override;
  HRESULT FlushChanges(IUnknown* context) override;
  HRESULT RecordPositionChange(IMireloElementImpl* element) override;
  HRESULT RecordReferenceLinkChange(IMireloElementImpl* element) override;
  HRESULT RecordCreate(IMireloElementImpl* element, IMireloFeature* feature) override;
  HRESULT RecordFieldChange(ULONG changeBits, IMireloElementImpl* element,
                            ULONG fieldIndex) override;
  // IMireloNetImpl: the load
  HRESULT SetLayoutLoaded() override;
  HRESULT put_LoadMode(ULONG loadMode) override;
  HRESULT get_LoadMode(ULONG* loadMode) override;
  HRESULT Load(ULONG loadMode) override;
  // Lets go of every element and loads again; the load's result.
  HRESULT Reload(ULONG loadMode) override;
  // IMireloNetImpl: the lookup tables of links
  HRESULT GetFeatureByBaseName(IMireloFeatureClass* featureClass, BSTR name,
                               IMireloFeature** feature) override;
  HRESULT GetFeatureByEndNamesKey(IMireloFeatureClass* featureClass, BSTR namePrefix, BSTR key,
                                  IMireloFeature** feature) override;
  HRESULT BuildLookupTables() override;
  HRESULT ClearLookupTables() override;

  // IMireloNetLookahead
  void ExpectElements(LONG elementType, ULONG count) override;
  void PrefetchName(LONG elementType, const OLECHAR* text, ULONG length) override;

  // IMireloNetFeatureEdit (the creating operations: element_creation.cpp)
  HRESULT MoveFeatures(IUnknown* context, IEnumMireloFeature* features,
                       IGeometry* displacement) override;
  HRESULT CreateNode(IMireloFeatureClass* featureClass, IGeometry* geometry, BSTR name,
                     IMireloFeature** feature) override;
  HRESULT CreateLink(IMireloFeatureClass* featureClass, IMireloFeature* origin,
                     IMireloFeature* extremity, BSTR name, IMireloFeature** feature) override;
  HRESULT CreateNodeOnLink(IMireloFeatureClass* featureClass, IMireloFeature* referenceLink,
                           double position, VARIANT_BOOL relative, BSTR name,
                           IMireloFeature** feature) override;
  HRESULT CreateSubLink(IMireloFeatureClass* featureClass, IMireloFeature* referenceLink,
                        IMireloFeature* from, IMireloFeature* to, BSTR name,
                        IMireloFeature** feature) override;
  HRESULT CreateNodeOnLinkFromAttributes(IMireloFeatureClass* featureClass, IGeometry* geometry,
                                         IUnknown* context, BSTR name,
                                         IMireloFeature** feature) override;
  HRESULT CreateLinkFromAttributes(IMireloFeatureClass* featureClass, IUnknown* ignored,
                                   IUnknown* context, BSTR name,
                                   IMireloFeature** feature) override;
  HRESULT CreateSubLinkFromAttributes(IMireloFeatureClass* featureClass, IUnknown* context,
                                      BSTR name, IMireloFeature** feature) override;

  // IMireloFlagManager
  HRESULT ClearFlags(LONG kind) override;
  HRESULT SetFlag(LONG kind, IUnknown* node, VARIANT_BOOL value) override;
  HRESULT GetFlag(LONG kind, IUnknown* node, VARIANT_BOOL* value) override;
  HRESULT GetFlaggedNodes(LONG kind, IEnumMireloFeature** nodes) override;

  // IMireloFeatureClassContainer
  HRESULT get_FeatureClasses(IEnumMireloFeatureClass** featureClasses) override;
  HRESULT GetFeatureClass(ISchematicElementClass* elementClass,
                          IMireloFeatureClass** featureClass) override;

  // IMireloDiagramWeakSource (diagram_stored_operations.cpp)
  HRESULT get_WeakReference(IMireloDiagramWeakReference** reference) override;

  // IMireloDiagramSymbologyImpl: the first eleven are the cache's.
  HRESULT RemoveContext(IUnknown* context) override { return symbology_.RemoveContext(context); }
  HRESULT RemoveKey(IUnknown* display) override { return symbology_.RemoveKey(display); }
  HRESULT RegisterContext(IUnknown* display, IUnknown* context, VARIANT_BOOL reset) override {
    return symbology_.RegisterContext(display, context, reset);
  }
  HRESULT GetKeyObject(IUnknown* display, IUnknown** context) override {
    return symbology_.GetKeyObject(display, context);
  }
  HRESULT FindCell(IUnknown* context, IUnknown* object, double value, LONG* cell) override {
    return symbology_.FindCell(context, object, value, cell);
  }
  HRESULT AddCell(IUnknown* context, IUnknown* object, double value, ULONG* cell) override {
    return symbology_.AddCell(context, object, value, cell);
  }
  HRESULT SetCellBounds(IUnknown* context, LONG cell, double bound0, double bound1, double bound2,
                        double bound3) override {
    return symbology_.SetCellBounds(context, cell, bound0, bound1, bound2, bound3);
  }
  HRESULT GetCellBounds(IUnknown* context, LONG cell, double* bound0, double* bound1,
                        double* bound2, double* bound3, IUnknown** entryObject) override {
    return symbology_.GetCellBounds(context, cell, bound0, bound1, bound2, bound3, entryObject);
  }
  HRESULT GetCellValue(IUnknown* context, LONG cell, ULONG* portCount) override {
    return symbology_.GetCellValue(context, cell, portCount);
  }
  HRESULT SetPortOffset(IUnknown* context, LONG cell, LONG port, double dx, double dy) override {
    return symbology_.SetPortOffset(context, cell, port, dx, dy);
  }
  HRESULT GetPortOffset(IUnknown* context, LONG cell, LONG port, double* dx, double* dy,
                        IUnknown** entryObject) override {
    return symbology_.GetPortOffset(context, cell, port, dx, dy, entryObject);
  }
  HRESULT PutEntryObject(IUnknown* context, IUnknown* object) override {
    return symbology_.PutEntryObject(context, object);
  }

  // -------------------------------------------------------------------------
  // What the later parts of the diagram build on.

  // The elements of every table (node, link, drawing, node on link, sublink)
  // in walk order, with `visit(element)`; a visit must not change a table.
  template <class Visit>
  void ForEachElement(Visit visit) const {
    for (const ElementNameTable& table : tables_)
      table.ForEach(visit);
  }
  // The table of an element type; null for a type without one.
  const ElementNameTable* TableOf(LONG elementType) const;
  // Puts the feature class in the cache (both counted): E_FAIL for a null one.
  HRESULT CacheFeatureClass(ISchematicElementClass* elementClass,
                            IMireloFeatureClass* featureClass);
  // Applies the change journal with the edit context (or null); S_OK. A flush
  // asked for while one runs does nothing.
  HRESULT FlushJournal(IUnknown* context);
  // Every element's change bits cleared; the update counter and UpdateModified 0.
  HRESULT ResetChangeState();
  // Every element quietly removed, sublinks first, and the tables emptied.
  HRESULT RemoveAllElements();
  // Whether the last load took its layout from stored rows or a stored layout.
  bool IsLayoutLoaded() const { return layoutLoaded_; }
  // The operations kept with the stored diagram: S_FALSE for a null operation
  // or one that is no ISchematicStoredOperation. The first Add reads the
  // stored container, so the next save keeps what was stored before.
  HRESULT AddStoredOperation(IUnknown* operation);
  HRESULT RemoveStoredOperation(IUnknown* operation);
  // The names of the nodes whose root and end flags are VARIANT_TRUE, in
  // the stored lists' form (diagram/flag_lists.h).
  HRESULT BuildFlagLists(BSTR* rootList, BSTR* endList);

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  bool IsAttached() const { return owner_ != nullptr; }
  // The owner test's refusal.
  static HRESULT ReportDetached();
  ElementNameTable* MutableTableOf(LONG elementType);

  // The registry.
  HRESULT Add(LONG elementType, IUnknown* element);
  HRESULT Remove(LONG elementType, IUnknown* element);
  HRESULT RegisterElement(ElementNameTable& table, IMireloElement* element);
  HRESULT UnregisterElement(ElementNameTable& table, IMireloElement* element);
  // A new enumerator of the elements that `take(element)` accepts, of the
  // tables of `elementTypes`, in their order.
  template <class Take>
  HRESULT EnumerateElements(std::initializer_list<LONG> elementTypes, Take take,
                            IEnumMireloElement** elements);

  // The records of changes: the owner test; while a recorder is attached an
  // undo record of `undo` (none for kNoUndoRecord), else UnrecordedChanges;
  // then the journal record of `kind`.
  HRESULT RecordChange(ChangeKind kind, UndoRecordKind undo, IMireloElementImpl* element,
                       VARIANT_BOOL which = VARIANT_FALSE, IMireloFeature* feature = nullptr);
  // Hands a new undo record of `kind` to the recorder, when one is made.
  void RecordUndo(UndoRecordKind kind, IMireloElementImpl* element, VARIANT_BOOL which,
                  IMireloFeature* feature, ULONG changeBits = 0, ULONG fieldIndex = 0);
  // Calls the commit of the record's kind on the element.
  void ApplyChange(ULONG kind, IMireloElementImpl* element, IUnknown* context);
  // Whether `recorder` is the attached one (the same pointer or COM object).
  bool IsAttachedRecorder(IOperationRecorder* recorder) const;

  // The load (diagram_load*.cpp): the stored state, the diagram attributes,
  // the context variables, the elements or feature classes, flags, layout and
  // rules, as the load mode asks.
  HRESULT LoadStored(ULONG loadMode);
  HRESULT ReadStoredState();
  HRESULT EvaluateDiagramAttributes();
  HRESULT LoadContents();
  // Every mode but 2: the elements, then the flags, layout and rules.
  HRESULT LoadElementsAndLayout();
  HRESULT SetContextVariables();
  HRESULT ResetContextVariables();
  ComPtr<ISchematicDatasetContext> DatasetContext() const;
  HRESULT PrepareFeatureClasses();
  HRESULT LoadElements(bool create);
  HRESULT LoadElementPasses(bool create);
  // Makes the elements of one feature class's element class, or fills the
  // feature class, as the load mode and the class's query evaluation mode say.
  HRESULT LoadFeatureClass(IMireloFeatureClass* featureClass,
                           ISchematicElementClass* elementClass, bool create);
  HRESULT CreateElementsOfClass(ISchematicElementClass* elementClass);
  // The stored diagram's 16-bit flag; 0 when it gives none.
  USHORT StoredDiagramFlag();
  HRESULT ReadDiagramProperties();
  HRESULT ApplyFlagList(bool root, BSTR list);
  HRESULT ReadLayoutBlob();
  HRESULT ImportTextLayout(IStream* stream);
  HRESULT RunReductionRule();
  HRESULT RunDiagramLoadRule();
  // The storage scope around a load or a save: opened when the stored
  // diagram, looked up afresh, asks for one (`begun` tells), closed again.
  HRESULT OpenStorageScope(bool* begun);
  HRESULT CloseStorageScope();
  // The template's stored diagram of this name, looked up afresh.
  ComPtr<IStoredDiagramImpl> LookUpStoredDiagram() const;
  HRESULT DetachFeatureClasses();

  // The save (diagram_save*.cpp). The public save runs inside a transaction
  // of the dataset's storage object; a save taken back puts back what the
  // internal save changed of the diagram and its elements (DiagramState).
  struct DiagramState;
  HRESULT SaveInStorageTransaction(IUnknown* context);
  ComPtr<IStoredDatasetTransaction> StorageTransaction() const;
  HRESULT KeepState(DiagramState* state) const;
  void RestoreState(const DiagramState& state);
  // The eight steps, in their order.
  HRESULT SaveFeatureClassRows(IUnknown* context, VARIANT_BOOL modifiedOnly,
                               VARIANT_BOOL valuesOnly);
  HRESULT SaveContextValue(IUnknown* context);
  HRESULT SaveUserAndTime();
  HRESULT SaveAttributes();
  HRESULT SaveLayoutBlob(IUnknown* context);
  HRESULT SaveUpdateValue();
  HRESULT SaveStoredOperations();
  HRESULT SaveDiagramProperties();
  // Whether some element has no stored row yet.
  bool AnyNewElement() const;
  // The stored diagram as IStoredDiagramImpl: the lookup's failure, E_FAIL
  // when it gives none or none of that interface.
  HRESULT StoredDiagramImpl(ComPtr<IStoredDiagramImpl>* impl);
  // The stored container of operations, read into the held one once.
  HRESULT ReadStoredOperations();
  // The template's element classes let go of their query cursors and of the
  // elements of this diagram they were positioned on, which hold them.
  void ReleaseClassQueries();
  // The dataset's in-memory workspace; null when there is none.
  ComPtr<IMireloWorkspaceImpl> MireloWorkspace() const;
  // The workspace's feature class of the element class put in the cache,
  // unless the cache holds one already.
  HRESULT CacheNewFeatureClass(IMireloWorkspaceImpl* workspace,
                               ISchematicElementClass* elementClass);

  // The creations' common sequence: the classes of `featureClass` (of
  // `elementType`), the operation's own values from `prepare`, then the row,
  // the name, the element, the row's values, its store and binding, the
  // creation's record, the attributes and the flush.
  using PrepareNewRow = std::function<HRESULT(NewElementRow* values)>;
  HRESULT CreateElementRow(IMireloFeatureClass* featureClass, LONG elementType,
                           bool needsFeatureClass, const PrepareNewRow& prepare,
                           IMireloFeature** feature);

  // The held dataset's triggers; null when it has none.
  ComPtr<ISchematicDatasetEventsTrigger> EventsTrigger() const;
  ComPtr<ISchematicDatasetInternalEventsTrigger> InternalEventsTrigger() const;
  // The template's stored-diagram table; null when it has none.
  ComPtr<IStoredDiagramTable> StoredDiagramTable() const;
  // The node-flag interface of `node`; null when it answers none.
  static ComPtr<IMireloFeatureNodeFlags> NodeFlagsOf(IUnknown* node);

  // The five element tables by element type - 1; the symbology cache stands
  // on three of them, so they come first.
  std::array<ElementNameTable, 5> tables_;
  HashMap<String, IUnknown*> baseNames_;  // counted values
  HashMap<String, IUnknown*> endNames_;   // counted values
  ULONG updateCount_ = 0;
  bool updateModified_ = false;
  bool unrecordedChanges_ = false;
  VARIANT_BOOL diagramFlag_ = VARIANT_FALSE;
  VARIANT_BOOL geometryChanged_ = VARIANT_FALSE;
  USHORT updateFlag_ = 0;
  ULONG updateValue_ = 0;
  ULONG loadMode_ = 0;
  bool listening_ = false;
  VARIANT_BOOL readOnly_ = VARIANT_FALSE;
  bool layoutLoaded_ = false;
  // The template's default node class as the element step of a load found it
  // once, for the ends of every link it makes; not held outside that step.
  struct HeldNodeClass {
    bool held = false;
    HRESULT answer = S_OK;
    ComPtr<ISchematicElementClass> nodeClass;
  } loadNodeClass_;
  BString name_;
  BString lastAlgorithm_;
  ComPtr<IUnknown> extentSource_;
  ComPtr<ISpatialReference> spatialReference_;
  ComPtr<IPropertySet> userData_;
  ComPtr<IStoredDiagram> storedDiagram_;
  ComPtr<IOperationRecorder> recorder_;
  // Shared with the undo records, which do nothing once the diagram is closed.
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
  ComPtr<ISchematicDataset> dataset_;
  SchematicDiagramClass* owner_ = nullptr;  // not counted; null: detached
  FeatureClassCache featureClasses_;
  ChangeJournal journal_;
  DiagramSymbologyCache symbology_;
  ComPtr<IStoredOperationContainer> storedOperations_;
  // What the diagram's replayable operations reach it through; cleared when
  // the diagram is detached or destroyed, made on first request.
  ComPtr<DiagramWeakReference> weakReference_;
};

}  // namespace orvo
