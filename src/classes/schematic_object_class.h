// SchematicObjectClass: what diagram templates and element classes share.
//
// A class is a child of its dataset (SchematicChildReference): the dataset
// holds it in a registry without counting on itself, and every interface the
// class hands out counts on the dataset. It carries
// - its identity: name, creation name (the suffix of its own tables), stored
//   ID, the owning dataset (uncounted) and its parent class, from which it may
//   take its query settings and attributes;
// - the class query: SQL text with "?" marks, one parameter per mark, field
//   ids, the data source it runs on and an evaluation mode, with the stored
//   form of all of them, and the cursor over its result that it keeps for the
//   objects of one diagram (class_query.cpp);
// - its attributes, their stored form and their creation by kind
//   (attribute_list.cpp);
// - the passing of attribute changes down to its child classes.
//
// The query data source is held uncounted, as the dataset's registry owns it;
// the dataset tells every class when a data source leaves the registry
// (ISchematicObjectClassQueryImpl), so the pointer never outlives it.
//
// The derived classes answer ISchematicObjectClass with their own public
// interface (ObjectClassOf, object_class_of.h), supply put_Name, Delete and
// get_ReservedAttributeNames, and set the dataset, the parent and the names
// when they are made or loaded.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "com/com_ptr.h"
#include "components/query_result_interfaces.h"
#include "dataset/child_reference.h"
#include "frame/heap_array.h"
#include "frame/simple_array.h"
#include "framework/string.h"
#include "interfaces/attributes.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_objects.h"

struct IStoredElement;

namespace orvo {

class SchematicDataset;

// One parameter of the class query: the name of the value that fills its "?"
// and whether that value goes in quotes (flag not 0).
struct FlaggedNameEntry {
  BYTE flag;
  String name;
};

// An attribute that an import of older definitions renames at its end. The
// entry holds the attribute as the attribute array does, counted on the
// attribute alone (AddRefWithoutParent), so that an import never ended keeps
// no dataset alive; null once an upgrade replaced it by nothing.
struct PendingRenameEntry {
  String name;
  ISchematicChildReference* attribute;
};

class SchematicObjectClass
    : public SchematicChildReference,
      public Delegating<SchematicObjectClass, ISchematicObjectClassImpl>,
      public Delegating<SchematicObjectClass, ISchematicObjectClassEditImpl>,
      public Delegating<SchematicObjectClass, ISchematicObjectClassV9xImpl>,
      public Delegating<SchematicObjectClass, ISchematicObjectClassContainer>,
      public Delegating<SchematicObjectClass, ISchematicObjectModelUpdate>,
      public Delegating<SchematicObjectClass, ISchematicAttributeDesign>,
      public Delegating<SchematicObjectClass, ISchematicAttributeContainer>,
      public Delegating<SchematicObjectClass, ISchematicObjectClassQueryImpl>,
      public Delegating<SchematicObjectClass, ISchematicDatasetChildRelease> {
 public:
  const OLECHAR* GetClassName() override { return u"SchematicObjectClass"; }
  // The base has no class identifier: S_OK, nothing written.
  HRESULT GetClassID(CLSID* clsid) override;
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }

  // -------------------------------------------------------------------------
  // The class's own virtual operations

  // Whether the attribute is one of the class's reserved attributes: not in the base.
  virtual HRESULT IsReservedAttribute(ISchematicAttribute* attribute, VARIANT_BOOL* reserved);
  // Whether the class takes attributes of that kind.
  virtual bool IsAttributeClassAllowed(IUID* kind) = 0;
  // Takes every attribute off the dataset (put_Parent(null)); the entries stay.
  virtual HRESULT DetachAttributes();
  // The upgrade of older definitions that ISchematicObjectClassV9xImpl::Upgrade
  // runs after its deleted test: nothing in the base.
  virtual HRESULT UpgradeClass();
  // Runs the class query for `subject` (or none) and hands out its result, or
  // S_OK and null when the class has nothing to run.
  virtual HRESULT ExecuteQuery(ISchematicObject* subject, IUnknown** result) = 0;
  // The class's public interface, the one that answers ISchematicObjectClass.
  virtual ISchematicObjectClass* AsObjectClass() = 0;

  // -------------------------------------------------------------------------
  // ISchematicObjectClass, as ObjectClassOf hands it out; put_Name, Delete and
  // get_ReservedAttributeNames are the derived classes'.
  HRESULT get_Name(BSTR* name);
  HRESULT get_SchematicDataset(ISchematicDataset** dataset);
  HRESULT get_QueryParameters(IEnumSchematicQueryParameter** parameters);
  HRESULT putref_QueryParameters(IEnumSchematicQueryParameter* parameters);
  HRESULT get_QuerySQLRequest(BSTR* text);
  HRESULT put_QuerySQLRequest(BSTR text);
  HRESULT get_QueryFieldIds(VARIANT* fieldIds);
  HRESULT put_QueryFieldIds(VARIANT fieldIds);
  HRESULT get_QueryDataSource(ISchematicDataSource** dataSource);
  HRESULT putref_QueryDataSource(ISchematicDataSource* dataSource);
  HRESULT CreateSchematicAttribute(BSTR name, IUID* kind, ISchematicAttribute** attribute);
  HRESULT put_QueryEvaluationMode(LONG mode);
  HRESULT get_QueryEvaluationMode(LONG* mode);

  // ISchematicObjectClassImpl
  HRESULT put_ID(LONG id) override;
  HRESULT get_ID(LONG* id) override;
  HRESULT get_DataSourceID(LONG* id) override;
  HRESULT get_QueryPropertySet(IPropertySet** properties) override;
  HRESULT get_AttributesPropertySet(IPropertySet** properties) override;
  HRESULT GetQueryFieldValue(ISchematicObject* object, BSTR field, VARIANT* value) override;
  HRESULT InheritsFrom(ISchematicObjectClass* ancestor, VARIANT_BOOL* inherits) override;
  HRESULT get_QueryFieldIdsText(BSTR* text) override;
  HRESULT GetFieldValue(ISchematicObject* object, BSTR field, VARIANT* value) override;
  HRESULT get_CreationName(BSTR* name) override;
  HRESULT put_CreationName(BSTR name) override;

  // ISchematicObjectClassEditImpl: each marks the dataset modified, makes its
  // change in this class and passes the same call on to every child class.
  HRESULT OnAttributeAdded() override;
  HRESULT OnParentChanged() override;
  HRESULT OnAttributeDeleted() override;
  HRESULT OnAttributeRenamed() override;

  // ISchematicObjectClassV9xImpl (older_definitions.cpp): a query text, the
  // attribute texts and the attribute renames of an older release; the renames
  // wait for EndImport. Upgrade runs UpgradeClass.
  HRESULT Upgrade() override;
  HRESULT ImportQueryDefinition(BSTR query, BSTR fieldIds) override;
  HRESULT ImportAttributeDefinition(BSTR text) override;
  HRESULT ImportAttribute(ISchematicAttribute* attribute, BSTR name) override;
  HRESULT EndImport() override;

  // ISchematicObjectClassContainer
  HRESULT get_SchematicObjectClasses(IEnumSchematicObjectClass** classes) override;
  HRESULT get_SchematicObjectClass(BSTR name, ISchematicObjectClass** objectClass) override;

  // ISchematicObjectModelUpdate
  HRESULT UpdateInitString() override;
  HRESULT ReloadInitString() override;

  // ISchematicAttributeDesign
  HRESULT ChangeAttributeType(BSTR name, IUID* kind) override;

  // ISchematicAttributeContainer
  HRESULT get_SchematicAttributes(IEnumSchematicAttribute** attributes) override;
  HRESULT GetSchematicAttribute(BSTR name, VARIANT_BOOL withParent,
                                ISchematicAttribute** attribute) override;

  // ISchematicObjectClassQueryImpl
  HRESULT ReleaseQueryDataSource(ISchematicDataSource* dataSource) override;

  // ISchematicDatasetChildRelease: passed on to every own attribute; S_OK.
  HRESULT ReleaseDatasetChild(IUnknown* child) override;

  // -------------------------------------------------------------------------
  // Services to the attributes and the derived classes

  // Marks the dataset's schema modified: SCH_E_OBJECT_DELETED for a deleted
  // class, E_FAIL without a dataset.
  HRESULT SetSchemaModified();
  // The dataset's component check, which the composite attributes read.
  HRESULT get_ComponentCheck(BYTE* check);
  HRESULT put_ComponentCheck(BYTE check);
  // A name made valid for the dataset's workspace.
  HRESULT ValidateName(BSTR name, BSTR* valid);
  // put_Name of a template or an element class: the name made valid (an
  // invalid one stays null, which the registry refuses), the dataset's
  // registry re-keyed by `rekey(valid)`, then the class takes the name and the
  // dataset is marked modified. E_UNEXPECTED without a dataset, which would
  // have no registry to re-key.
  HRESULT RenameInDataset(BSTR name, const std::function<HRESULT(BSTR valid)>& rekey);
  // The name of one of the class's own tables: `nameTemplate` ("SCH%dD_", ...)
  // followed by the creation name, with the dataset's number put in by the
  // storage object. E_FAIL without a dataset or a storage object that formats.
  HRESULT FormatOwnTableName(const OLECHAR* nameTemplate, BSTR* name);
  // Closes and drops the query cursor and the positioned object.
  HRESULT ReleaseQueryCache() override;
  // Whether `parent` may be this class's parent: S_OK for none, or for a class
  // that is neither this one nor one of its descendants (no parent chain may
  // loop); else SCH_E_INVALID_PARENT through the ErrorReporter for `failing`.
  HRESULT CheckParent(ISchematicObjectClass* parent, REFIID failing);

  // The class query (class_query.cpp).
  HRESULT ReadQueryPropertySet(IPropertySet* properties);
  HRESULT ParseQueryParameters(std::u16string_view text);
  // The cached cursor, run for the diagram of `object` when none is held.
  HRESULT GetQueryCursor(IUnknown* object, IQueryResult** cursor);
  HRESULT GetQueryCursorForStoredElement(IStoredElement* element, IQueryResult** cursor);
  // Drops the cursor and runs the query again for `object` (or none).
  HRESULT RunQuery(IUnknown* object, IQueryResult** cursor);
  // Puts the cursor on the row of an in-memory object.
  HRESULT PositionQueryCursor(IUnknown* object);
  // Sets the dataset's three diagram variables from an object not held in memory.
  HRESULT SetDiagramContextValues(IUnknown* object);

  // The attribute list (attribute_list.cpp).
  HRESULT CreateAttribute(BSTR name, IUID* kind, ISchematicAttribute** attribute);
  // The first own attribute of that name, without regard to case.
  HRESULT FindAttribute(BSTR name, ISchematicAttribute** attribute);
  HRESULT CheckAttributeName(IUnknown* attribute, BSTR name);
  HRESULT RemoveAttribute(IUnknown* attribute);
  HRESULT AppendAttribute(IUnknown* attribute);
  HRESULT CopyAttribute(BSTR name, ISchematicAttribute* source);
  HRESULT ReadAttributesPropertySet(IPropertySet* properties);
  HRESULT ReloadAttributeInitStrings();
  HRESULT UpdateAttributeInitStrings();
  // Detaches every attribute, which leaves the array, and empties it.
  HRESULT DetachAllAttributes();
  // Whether the attribute array holds `attribute` (the same COM identity).
  bool HoldsAttribute(IUnknown* attribute) const;

  // The import of older definitions (older_definitions.cpp): every pending
  // rename of `oldAttribute` (the same COM identity) now renames
  // `newAttribute`, or nothing when that is null. S_OK.
  HRESULT ReplaceAttribute(IUnknown* oldAttribute, IUnknown* newAttribute);

  // -------------------------------------------------------------------------
  // State the derived classes set and read

  bool IsDeleted() const { return deleted_; }
  void MarkDeleted() { deleted_ = true; }
  // True the first time only: the derived Terminate runs once.
  bool BeginTermination() { return !std::exchange(terminated_, true); }
  // What a terminated class lets go: its query cursor, its query data source
  // and its attributes.
  void ReleaseClassResources();

  SchematicDataset* Dataset() const { return dataset_; }
  void SetDataset(SchematicDataset* dataset) { dataset_ = dataset; }
  // The parent's public interface, not counted here: the derived class keeps it.
  ISchematicObjectClass* ParentClass() const { return parent_; }
  void SetParentClass(ISchematicObjectClass* parent) { parent_ = parent; }
  std::u16string_view Name() const { return name_.View(); }
  void SetName(std::u16string_view name) { name_ = String(name); }
  LONG DataSourceId() const { return dataSourceId_; }
  void SetDataSourceId(LONG id) { dataSourceId_ = id; }
  LONG ParentId() const { return parentId_; }
  void SetParentId(LONG id) { parentId_ = id; }
  void KeepPositionedObject(bool keep) { keepPositioned_ = keep; }
  // A walk of the cursor's rows moved it on: no object stands on its row now.
  void ForgetPositionedObject() { positionedObject_.Reset(); }
  // While a walk of `cursor` makes the element of the row it stands on, whose
  // object name is `name`: the element's attributes read that row without
  // looking the name up. The walk's first row of a name is the one a lookup
  // finds, and a later row of that name makes no element. A lookup of another
  // object on that cursor ends the stand. Null: no walk.
  void StandOnRow(IQueryResult* cursor, std::u16string_view name) {
    standingCursor_ = cursor;
    standingName_ = name;
  }
  // The walk made `object`, of the name it stands on: the object is
  // positioned on that row from the start, so its reads need not ask its name
  // (as a first read would have positioned it).
  void MadeStandingObject(IUnknown* object) {
    if (keepPositioned_ && standingCursor_ && standingCursor_ == queryCursor_.Get()) {
      positionedObject_.Assign(object);
    }
  }
  // The own query settings, without the parent's.
  std::u16string_view OwnQuerySql() const { return querySql_.View(); }
  std::u16string_view OwnQueryFieldIds() const { return queryFieldIds_.View(); }
  ISchematicDataSource* OwnQueryDataSource() const { return queryDataSource_; }
  const SimpleArray<FlaggedNameEntry*, 3>& OwnQueryParameters() const { return queryParameters_; }
  // The own attributes in creation order: the class's holds on them.
  const HeapArray<ISchematicChildReference*>& OwnAttributes() const { return attributes_; }

  // Raises SCH_E_OBJECT_DELETED for the interface `failing` and answers what
  // the reporter answers.
  static HRESULT ReportDeleted(REFIID failing = ISchematicObjectClass::iid);

 protected:
  explicit SchematicObjectClass(IUnknown* outer = nullptr);
  ~SchematicObjectClass() override;

  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  HRESULT MarkModified();
  // The four edit notices: `local` is this class's own step.
  HRESULT Propagate(HRESULT (SchematicObjectClass::*local)(),
                    HRESULT (ISchematicObjectClassEditImpl::*notice)());
  HRESULT ReloadClassInitStrings();
  // Drops the cursor and the positioned object without closing the cursor.
  void DropQueryCache();
  void ClearQueryParameters();
  HRESULT KeepCursor(IUnknown* result, IQueryResult** cursor);
  HRESULT RunForSubject(ISchematicObject* subject, IQueryResult** cursor);
  HRESULT ReadFeatureRow(IUnknown* object, BSTR field, VARIANT* value);
  HRESULT ReadStoredElement(IStoredElement* element, BSTR field, VARIANT* value);
  HRESULT ReadStoredDiagram(IUnknown* diagram, BSTR field, VARIANT* value);
  HRESULT NewAttribute(int kindIndex, BSTR name, ISchematicAttribute** attribute);
  HRESULT WriteAttributeEntry(ISchematicChildReference* entry, IPropertySet* list);
  HRESULT ReadAttributeEntry(BSTR name, const VARIANT& value);
  // ImportAttribute of an attribute of this class.
  HRESULT ImportOwnAttribute(ISchematicAttribute* attribute, BSTR name);
  HRESULT AddPendingRename(ISchematicAttribute* attribute, BSTR name);
  // The constant "ContainerMarginUnit" (2) that goes with a container margin.
  void AddContainerMarginUnit();

  bool deleted_ = false;
  bool terminated_ = false;
  bool keepPositioned_ = true;
  LONG id_ = -2;
  LONG dataSourceId_ = -2;
  LONG parentId_ = -1;
  String name_;
  String creationName_;
  String querySql_;
  String queryFieldIds_;  // as stored: names joined by ",", escaped
  SchematicDataset* dataset_ = nullptr;
  SimpleArray<FlaggedNameEntry*, 3> queryParameters_;
  ISchematicDataSource* queryDataSource_ = nullptr;  // the registry owns it
  ISchematicObjectClass* parent_ = nullptr;
  LONG queryEvaluationMode_ = 0;
  HeapArray<ISchematicChildReference*> attributes_;  // holds that do not count on the dataset
  ComPtr<IUnknown> positionedObject_;
  ComPtr<IQueryResult> queryCursor_;
  IQueryResult* standingCursor_ = nullptr;  // not counted: the walk holds it
  std::u16string_view standingName_;
  SimpleArray<PendingRenameEntry*, 3> pendingRenames_;
};

}  // namespace orvo
