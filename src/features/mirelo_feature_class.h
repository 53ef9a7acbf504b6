// MireloFeatureClass: the table and feature-class face of the elements of one
// element class in one in-memory diagram.
//
// The in-memory workspace makes one per pair and registers it under its table
// name; the diagram keeps it in its feature-class cache and detaches it when
// it closes. Its fields are those of the element class's stored element table
// (or, for a read-only diagram, the standard columns of the element type and
// the fields of the class's field-stored attributes, feature_class_fields.cpp).
// Each record stands for one element: column 14 (PROPERTYSET) is the record's
// binding to it, set only through the base's private binding path
// (IMireloFeatureRecordBinding, which elements and the fill use). Searches,
// cursors, selections and the rest are InMemoryClassBase's; the schema changes
// only through IMireloFeatureClassImpl, and rows are made only by the diagram.
//
// A field of a stored-only attribute (evaluation mode 3, storage mode 1) has an
// evaluator: the feature's read of that field is the attribute's value.
//
// The class events of {E53AFB0E-…} stop at the first sink that fails; the
// second outgoing interface is never fired.
#pragma once

#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "frame/connection_point_container.h"
#include "inmemory/class_base.h"
#include "features/stored_row_map.h"
#include "interfaces/features.h"
#include "interfaces/object_classes.h"
#include "interfaces/table_layouts.h"

struct IMireloNet;

namespace orvo {

// The two operations of IMireloFeatureClassImpl whose names the host's table
// interfaces use too, answered under names of their own.
struct MireloFeatureClassImplFace : IMireloFeatureClassImpl {
  HRESULT Load(VARIANT_BOOL fromDiagram, VARIANT_BOOL readOnly) final {
    return LoadRecords(fromDiagram, readOnly);
  }
  HRESULT AddField(IField* field) final { return AddClassField(field); }
  HRESULT DeleteField(IField* field) final { return DeleteClassField(field); }
  virtual HRESULT LoadRecords(VARIANT_BOOL fromDiagram, VARIANT_BOOL readOnly) = 0;
  virtual HRESULT AddClassField(IField* field) = 0;
  virtual HRESULT DeleteClassField(IField* field) = 0;
};

// The base's schema operations of IClass under names of their own, so that
// they stay apart from those of IMireloFeatureClassImpl.
class MireloClassBase : public inmemory::InMemoryClassBase {
 public:
  HRESULT AddField(IField* field) final { return AddTableField(field); }
  HRESULT DeleteField(IField* field) final { return DeleteTableField(field); }
  virtual HRESULT AddTableField(IField* field) = 0;
  virtual HRESULT DeleteTableField(IField* field) = 0;
};

class MireloFeatureClass final : public ConnectionPointContainer,
                                 public MireloClassBase,
                                 public Delegating<MireloFeatureClass, IFeatureClassExtension>,
                                 public Delegating<MireloFeatureClass, IFeatureClassDraw>,
                                 public Delegating<MireloFeatureClass, IMireloFeatureClass>,
                                 public Delegating<MireloFeatureClass, IMireloFeatureClassEdit>,
                                 public Delegating<MireloFeatureClass, IMireloFeatureRecordBinding>,
                                 public Delegating<MireloFeatureClass, MireloFeatureClassImplFace> {
 public:
  // The index of PROPERTYSET, the record's binding to its element, in every layout.
  static constexpr LONG kElementBindingField = 14;

  // Raises std::bad_alloc when a connection point cannot be made.
  explicit MireloFeatureClass(IUnknown* outer = nullptr);
  ~MireloFeatureClass() override;

  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  const OLECHAR* GetClassName() override { return u"MireloFeatureClass"; }
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }
  // The object base's: the class identifier. The base's persistence reports
  // none (E_NOTIMPL): the class is not kept in documents.
  HRESULT GetClassID(CLSID* clsid) override;

  ITable* AsTable() { return static_cast<ITable*>(this); }
  IDataset* AsDataset() { return static_cast<IDataset*>(this); }
  IMireloFeatureClass* AsFeatureClass() { return static_cast<IMireloFeatureClass*>(this); }

  // Reads the element type, builds the fields and creates the base; the
  // workspace's failure to register the class afterwards lets go of it.
  HRESULT Initialize(BSTR name, IWorkspace* workspace, IMireloDiagram* diagram,
                     ISchematicElementClass* elementClass);

  // The fields (feature_class_fields.cpp). CopyStoredFields takes the stored
  // element table's own field objects; BuildFields the element type's layout
  // and the fields of the field-stored attributes, and answers any failure of
  // the layout's fields as E_OUTOFMEMORY.
  HRESULT CopyStoredFields(ISchematicElementClass* elementClass, IFields** fields);
  HRESULT BuildFields(ISchematicElementClass* elementClass, IFields** fields);
  HRESULT BuildDescriptorFields(const TableDescriptor& descriptor, IField* shapeField,
                                IFields** fields);
  HRESULT BuildShapeField(ISchematicElementClass* elementClass, IField** field);

  LONG ElementType() const { return elementType_; }
  // The element the record of the object ID is bound to (null: none).
  HRESULT BoundElement(LONG oid, ComPtr<IMireloElementImpl>* element);
  LONG LastStandardFieldIndex() const { return lastStandardFieldIndex_; }
  LONG ShapeIndex() const { return shapeFieldIndex_; }
  bool HasEvaluators() const { return hasEvaluators_; }
  // Whether a read of the field through a record of the class is computed by
  // its evaluator rather than read from the record.
  bool EvaluatesField(LONG index) const {
    return hasEvaluators_ && index >= 0 && static_cast<size_t>(index) < evaluators_.size() &&
           evaluators_[static_cast<size_t>(index)];
  }

  // IMireloFeatureClass
  HRESULT get_ElementType(LONG* elementType) override;
  HRESULT get_ElementClass(ISchematicElementClass** elementClass) override;
  HRESULT get_Diagram(IMireloDiagram** diagram) override;
  HRESULT get_Features(IEnumMireloFeature** features) override;
  HRESULT CreateNode(IGeometry* point, BSTR name, IMireloFeature** feature) override;
  HRESULT CreateLink(IMireloFeature* origin, IMireloFeature* extremity, BSTR name,
                     IMireloFeature** feature) override;
  HRESULT CreateNodeOnLink(IMireloFeature* referenceLink, double position, VARIANT_BOOL relative,
                           BSTR name, IMireloFeature** feature) override;
  HRESULT CreateSubLink(IMireloFeature* referenceLink, IMireloFeature* from, IMireloFeature* to,
                        BSTR name, IMireloFeature** feature) override;

  // IMireloFeatureClassEdit
  HRESULT ApplyAttributes() override;

  // IMireloFeatureClassImpl. Loading (feature_class_fill.cpp) fills the
  // records from the stored rows or from the elements in memory;
  // AddFeatureRecord (feature_class_records.cpp) adds one record, whose
  // binding the buffer never gives. Saving inserts the rows of the elements
  // never stored (feature_class_save.cpp); cleaning has the stored rows
  // rewritten by their elements, or marked not displayed when their element
  // is gone (feature_class_save_clean.cpp).
  HRESULT SaveFeatures(IUnknown* context) override;
  HRESULT CleanStoredRows(IUnknown* context, VARIANT_BOOL modifiedOnly, VARIANT_BOOL valuesOnly,
                          VARIANT_BOOL clearInitial) override;
  HRESULT Detach() override;
  HRESULT AddFeatureRecord(LONG id, IRowBuffer* buffer, IMireloFeature** feature) override;
  HRESULT get_Owner(IUnknown** owner) override;
  HRESULT putref_Owner(IUnknown* owner) override;
  HRESULT LoadRecords(VARIANT_BOOL fromDiagram, VARIANT_BOOL readOnly) override;
  HRESULT CreateFeatureRow(IFeature** row) override;
  // S_FALSE, the output untouched, for a field without evaluator, and for an
  // index outside the fields.
  HRESULT EvaluateFieldValue(IUnknown* object, LONG fieldIndex, VARIANT* value) override;
  HRESULT RebuildEvaluators() override;
  HRESULT get_StoredElementClass(IStoredElementClass** storedClass) override;
  HRESULT AddClassField(IField* field) override;
  HRESULT DeleteClassField(IField* field) override;

  // IMireloFeatureRecordBinding (feature_class_binding.cpp)
  HRESULT BindRecord(LONG oid, IMireloElement* element) override;
  HRESULT UnbindRecord(LONG oid, IMireloElement* element) override;

  // IFeatureClassDraw
  HRESULT get_RequiredFieldsForDraw(IFields** fields) override;
  // The base's reserved slots of other interfaces share these names.
  using MireloClassBase::Reserved2;
  using MireloClassBase::Reserved3;
  using MireloClassBase::Reserved4;
  using MireloClassBase::Reserved5;
  using MireloClassBase::Reserved6;
  HRESULT Reserved2(VARIANT_BOOL* answer) override;
  HRESULT Reserved3(VARIANT* value) override;
  HRESULT Reserved4(IUnknown** object) override;
  HRESULT Reserved5(VARIANT_BOOL* answer) override;
  HRESULT Reserved6(VARIANT_BOOL* answer) override;

  // IClass and ITable: the schema changes only through IMireloFeatureClassImpl
  // (E_FAIL), and rows only through the diagram (E_NOTIMPL).
  HRESULT AddTableField(IField* field) override;
  HRESULT DeleteTableField(IField* field) override;
  HRESULT get_Extension(IUnknown** extension) override;
  HRESULT get_ExtensionProperties(IPropertySet** properties) override;
  HRESULT CreateRow(IRow** row) override;
  HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) override;
  HRESULT DeleteSearchedRows(IQueryFilter* filter) override;
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) override;

  // IObjectClass: the alias is the element class's (E_FAIL without one).
  HRESULT get_AliasName(BSTR* alias) override;
  // IClassSchemaEdit: the slot after AlterClassExtensionCLSID is the element
  // class's (E_FAIL without one).
  HRESULT Reserved4(BSTR argument) override;

  // IFeatureClass
  HRESULT CreateFeature(IFeature** feature) override;
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override;
  HRESULT Insert(VARIANT_BOOL useBuffering, IFeatureCursor** cursor) override;

  // IDataset: while the class belongs to a diagram it cannot be copied,
  // deleted or renamed; once detached it can be deleted.
  HRESULT CanCopy(VARIANT_BOOL* canCopy) override;
  HRESULT Copy(BSTR name, IWorkspace* workspace, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* canDelete) override;
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* canRename) override;
  HRESULT Rename(BSTR name) override;

  // ITableNotifImpl: the class events.
  HRESULT NotifyStore(IObject* object) override;
  HRESULT NotifyUpdate(IObject* object) override;
  HRESULT NotifyChange(IObject* object) override;
  HRESULT NotifyCreate(IObject* object) override;
  HRESULT NotifyStoreSet(ISet* rows) override;
  HRESULT NotifyUpdateSet(ISet* rows) override;
  HRESULT NotifyChangeSet(ISet* rows) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
  IUnknown* Controller() override { return ControllingUnknown(); }
  HRESULT OnRowDeleting(IRow* row) override;

 private:
  HRESULT CreateBase(IWorkspace* workspace, BSTR name, IFields* fields, const CLSID& rowClsid);

  // The two fills (feature_class_fill.cpp) and their steps.
  HRESULT LoadStoredRows();
  // One stored row's record and element; S_OK also for a row that makes none.
  HRESULT AddStoredRowRecord(IRow* row, LONG fieldCount, ISchematicElementClassImpl* classImpl,
                             ICursor* inserts);
  HRESULT LoadFromDiagram(VARIANT_BOOL readOnly);
  // The stored rows of the diagram (feature_class_stored_rows.cpp): the search
  // of the stored element table with `where`, keeping the caller's error
  // information unless it fails.
  HRESULT SearchStoredRows(const std::u16string& where, ComPtr<ICursor>* cursor);
  HRESULT ReadStoredRowMap(StoredRowMap& map);
  HRESULT ApplyStoredRow(const StoredRowEntry& entry, IMireloElementImpl* element, IMireloNet* net);
  // The template's and the stored diagram's IDs (0 and 0 without a stored
  // diagram); S_FALSE when the diagram has no stored diagram or it tells no
  // template.
  HRESULT StoredDiagramIds(LONG* templateId, LONG* diagramId);
  // The cleaning's walk of the diagram's stored rows and its step for one row.
  struct CleaningPass;
  // A failing delete of the row's association rows sets `stop`.
  HRESULT CleanStoredRow(const CleaningPass& pass, IRow* row, ICursor* updates, bool* stop);
  // The diagram's load mode; 1 when it does not tell.
  ULONG DiagramLoadMode() const;
  // Every record of the class with the element it is bound to and its feature.
  template <class Visit>
  HRESULT ForEachBoundRecord(Visit visit);
  // The attributes of the element class and then of each ancestor, in order.
  template <class Visit>
  HRESULT ForEachOwnAttribute(ISchematicElementClass* elementClass, Visit visit);
  void ClearEvaluators();
  bool IsAttached() const { return diagram_ != nullptr; }

  LONG shapeFieldIndex_ = -2;
  LONG elementType_ = 1;
  ComPtr<IUnknown> owner_;
  ComPtr<IFields> requiredFieldsForDraw_;
  IMireloDiagram* diagram_ = nullptr;  // not counted
  ComPtr<ISchematicElementClass> elementClass_;
  LONG lastStandardFieldIndex_ = -1;
  bool hasEvaluators_ = false;
  std::vector<ComPtr<ISchematicAttribute>> evaluators_;  // one slot per field
};

}  // namespace orvo
