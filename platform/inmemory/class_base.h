// InMemoryClassBase: the table and feature-class side of the in-memory table
// library.
//
// A class keeps its records in memory (record.h) in its record list
// (record_list.h) and answers the host's table and feature-class interfaces
// over them: rows, searches, cursors, selections, inserts, schema, metadata.
//
// Like the workspace base, it is not a COM object by itself: a derived class
// supplies the identity and count (Controller()), decides what its
// QueryInterface hands out (QueryBaseInterface answers all of the base's
// interfaces), and overrides single operations. A derived class that refuses
// an operation to clients can still call the base's own by its qualified name
// (InMemoryClassBase::AddField).
//
// Rows. Every row the class makes is an object of the row class identifier
// given to Create, made by that identifier; the plain feature inside it is
// attached to its record through IRowRecordAttach. One row object stands for a
// record for as long as the record is in the class.
//
// Searches. A null or empty filter selects every record; the subfields are
// accepted and every field is given; a spatial filter (host/geodatabase/
// spatial_filter.h) keeps the records whose shape's envelope meets its
// geometry's; a where clause is run by SQLite (record_query.h). A prefix clause
// is refused (E_INVALIDARG): the records of an in-memory class are not
// reshaped by SQL.
//
// A class registered in a workspace (IFeatureWorkspaceImpl::RegisterTable)
// unregisters itself when it is deleted (IDataset::Delete) and when it is
// destroyed, by its name and only where the name holds this very class.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "framework/wks_envelope.h"
#include "host/geodatabase/row_record_interfaces.h"
#include "inmemory/field_values.h"
#include "inmemory/interfaces.h"
#include "inmemory/persists_nothing.h"
#include "inmemory/record.h"
#include "inmemory/record_choice.h"
#include "inmemory/record_cursor.h"
#include "inmemory/record_list.h"
#include "inmemory/record_query.h"

namespace inmemory {

class InMemoryClassBase : public IGeoDataset,
                          public PersistsNothing,
                          public IDataset,
                          public IDatasetEditImpl,
                          public IDatasetEditEx,
                          public IDatasetEditExImpl,
                          public IDatasetEditInfo,
                          public ITable,
                          public IFeatureClass,
                          public ITableCapabilities,
                          public ITableUtil,
                          public ITableWrite2,
                          public ITableImpl,
                          public ITableWriteImpl,
                          public ITableNotifImpl,
                          public ITableRowNotifImpl,
                          public ITableUpdate,
                          public IClassSchemaEdit,
                          public IObjectClassImpl,
                          public IObjectClassInfo2,
                          public IClassImpl,
                          public ISubtypes,
                          public IFeatureClassWrite,
                          public IFeatureClassImpl,
                          public IFeatureClassUtil,
                          public IFeatureClassDrawImpl,
                          public IFeatureClassManage,
                          public IMetadata,
                          public IMetadataEdit,
                          public ISchemaLock,
                          public INativeTypeInfo,
                          public IGeoDatasetSchemaEdit,
                          public IInMemoryClassImpl,
                          private RecordOwner {
 public:
  InMemoryClassBase(const InMemoryClassBase&) = delete;
  InMemoryClassBase& operator=(const InMemoryClassBase&) = delete;
  virtual ~InMemoryClassBase();

  // IUnknown of every interface of the base: the controller's.
  HRESULT QueryInterface(REFIID riid, void** object) final;
  ULONG AddRef() final;
  ULONG Release() final;

  // Hands out the base's interface for `riid` (counted through the controller):
  // S_OK, or E_NOINTERFACE with a null out. ITable answers IClass.
  HRESULT QueryBaseInterface(REFIID riid, void** object);

  // Makes the class: its name, its fields (read into definitions of its own;
  // one object-ID field at most, names unique without regard to case), its
  // shape field (`shapeFieldIndex`, the geometry field of a feature class; -1
  // for a table), the class of its rows (CLSID_NULL: the plain feature) and its
  // feature type. `workspace` may be null. A spatial reference put before
  // Create becomes the shape field's; otherwise the class takes the shape
  // field's. E_UNEXPECTED when the class was made already; GDB_E_INVALID_FIELDS.
  virtual HRESULT Create(IWorkspace* workspace, BSTR name, IFields* fields, LONG shapeFieldIndex,
                         REFCLSID rowClsid, LONG featureType = kFeatureSimple);

  // IGeoDataset
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  HRESULT get_Extent(IEnvelope** extent) override;

  // IPersistStream: the class persists nothing and has no class identifier.
  HRESULT IsDirty() override;

  // IDataset. The class can be deleted (it is emptied and unregistered; every
  // later operation on it, and on its rows, fails with E_FAIL), not copied or
  // renamed (E_NOTIMPL).
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(BSTR name) override;
  HRESULT get_Type(LONG* type) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_Subsets(IEnumDataset** subsets) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT CanCopy(VARIANT_BOOL* canCopy) override;
  HRESULT Copy(BSTR name, IWorkspace* workspace, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* canDelete) override;
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* canRename) override;
  HRESULT Rename(BSTR name) override;

  // IDatasetEdit
  ORVO_RESERVED_SLOT_IMPL(1)
  // IDatasetEditInfo: editable; undo and redo run elsewhere.
  HRESULT get_CanEdit(VARIANT_BOOL* canEdit) override;
  HRESULT get_CanUndo(VARIANT_BOOL* canUndo) override;
  HRESULT get_CanRedo(VARIANT_BOOL* canRedo) override;

  // IClass. AddField appends a field (any record takes its default, else null);
  // DeleteField removes the field of the given field's name from the class and
  // its records; neither touches the object-ID, shape or binding field.
  // Indexes are not kept: the list is empty and AddIndex/DeleteIndex E_NOTIMPL.
  HRESULT FindField(BSTR name, LONG* index) override;
  HRESULT get_Fields(IFields** fields) override;
  HRESULT get_Indexes(IIndexes** indexes) override;
  HRESULT AddField(IField* field) override;
  HRESULT DeleteField(IField* field) override;
  HRESULT AddIndex(IIndex* index) override;
  HRESULT DeleteIndex(IIndex* index) override;
  HRESULT get_HasOID(VARIANT_BOOL* hasOID) override;
  HRESULT get_OIDFieldName(BSTR* name) override;
  HRESULT get_CLSID(IUID** clsid) override;
  HRESULT get_EXTCLSID(IUID** clsid) override;
  HRESULT get_Extension(IUnknown** extension) override;
  HRESULT get_ExtensionProperties(IPropertySet** properties) override;

  // ITable. A new row (CreateRow) has an object ID kept for it at once (the
  // highest + 1) and joins the class when stored; a row buffer gets one when it
  // is stored or inserted. UpdateSearchedRows is E_NOTIMPL: update cursors
  // write rows. Recycling is not needed: cursors give the records' own rows.
  HRESULT CreateRow(IRow** row) override;
  HRESULT GetRow(LONG oid, IRow** row) override;
  HRESULT GetRows(VARIANT oids, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override;
  HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) override;
  HRESULT DeleteSearchedRows(IQueryFilter* filter) override;
  HRESULT RowCount(IQueryFilter* filter, LONG* count) override;
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) override;
  // Also IFeatureClass::Select.
  HRESULT Select(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                 ISelectionSet** selection) override;

  // IObjectClass: an in-memory class has no object-class ID (-1).
  HRESULT get_ObjectClassID(LONG* id) override;
  HRESULT get_RelationshipClasses(LONG role, IUnknown** classes) override;
  HRESULT get_AliasName(BSTR* alias) override;

  // IFeatureClass
  HRESULT get_ShapeType(LONG* type) override;
  HRESULT get_FeatureType(LONG* type) override;
  HRESULT get_ShapeFieldName(BSTR* name) override;
  HRESULT get_AreaField(IField** field) override;
  HRESULT get_LengthField(IField** field) override;
  HRESULT get_FeatureDataset(IUnknown** dataset) override;
  HRESULT CreateFeature(IFeature** feature) override;
  HRESULT GetFeature(LONG oid, IFeature** feature) override;
  HRESULT GetFeatures(VARIANT oids, VARIANT_BOOL recycling, IFeatureCursor** cursor) override;
  HRESULT get_FeatureClassID(LONG* id) override;
  HRESULT CreateFeatureBuffer(IFeatureBuffer** buffer) override;
  HRESULT FeatureCount(IQueryFilter* filter, LONG* count) override;
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override;
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override;
  HRESULT Insert(VARIANT_BOOL useBuffering, IFeatureCursor** cursor) override;

  // ITableCapabilities
  HRESULT get_CanSelect(VARIANT_BOOL* canSelect) override;

  // ITableWrite2 and ITableWriteImpl. DeleteRows deletes each row of the set
  // through its IRow and removes it from the set; the first failure ends it.
  HRESULT DeleteRows(ISet* rows) override;
  HRESULT InsertRows(VARIANT_BOOL useBuffering, ICursor** cursor) override;
  HRESULT UpdateRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT InsertRowsEx(VARIANT_BOOL useBuffering, ICursor** cursor) override;
  HRESULT UpdateRowsEx(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;

  // ITableImpl: the record's row, as GetRow gives it.
  HRESULT GetRowBasic(LONG oid, IRow** row) override;

  // ITableNotifImpl (interfaces.h): the base tells no one (S_OK).
  HRESULT NotifyStore(IObject* object) override;
  HRESULT NotifyUpdate(IObject* object) override;
  HRESULT NotifyChange(IObject* object) override;
  HRESULT NotifyCreate(IObject* object) override;
  HRESULT NotifyStoreSet(ISet* rows) override;
  HRESULT NotifyUpdateSet(ISet* rows) override;
  HRESULT NotifyChangeSet(ISet* rows) override;

  // IClassSchemaEdit: the schema changes only through the class's own
  // operations; every operation here is E_NOTIMPL.
  HRESULT RegisterAsObjectClass(BSTR oidFieldName, BSTR configKeyword) override;
  HRESULT AlterInstanceCLSID(IUID* clsid) override;
  HRESULT AlterClassExtensionCLSID(IUID* clsid, IPropertySet* properties) override;
  HRESULT Reserved4(BSTR argument) override;
  HRESULT AlterFieldAliasName(BSTR fieldName, BSTR alias) override;
  HRESULT AlterModelName(BSTR name) override;
  HRESULT AlterFieldModelName(BSTR fieldName, BSTR modelName) override;
  HRESULT AlterDomain(BSTR fieldName, IDomain* domain) override;
  HRESULT AlterDefaultValue(BSTR fieldName, VARIANT value) override;

  // IObjectClassInfo and IObjectClassInfo2: rows have behaviour of their own
  // (their store cannot be bypassed); no edit session is needed.
  HRESULT CanBypassStoreMethod(VARIANT_BOOL* canBypass) override;
  HRESULT CanBypassEditSession(VARIANT_BOOL* canBypass) override;

  // ISubtypes: none.
  HRESULT get_HasSubtype(VARIANT_BOOL* hasSubtype) override;
  ORVO_RESERVED_SLOT_IMPL(2)
  ORVO_RESERVED_SLOT_IMPL(3)
  ORVO_RESERVED_SLOT_IMPL(4)
  ORVO_RESERVED_SLOT_IMPL(5)
  ORVO_RESERVED_SLOT_IMPL(6)
  ORVO_RESERVED_SLOT_IMPL(7)
  ORVO_RESERVED_SLOT_IMPL(8)
  ORVO_RESERVED_SLOT_IMPL(9)
  ORVO_RESERVED_SLOT_IMPL(10)
  ORVO_RESERVED_SLOT_IMPL(11)
  ORVO_RESERVED_SLOT_IMPL(12)
  ORVO_RESERVED_SLOT_IMPL(13)
  HRESULT DeleteSubtype(LONG code) override;

  // IFeatureClassImpl
  HRESULT get_ShapeFieldIndex(LONG* index) override;
  HRESULT ExpandExtent(const WKSEnvelope* envelope) override;

  // IMetadata: a property set kept with the class; IMetadataEdit: editable.
  HRESULT get_Metadata(IPropertySet** metadata) override;
  HRESULT put_Metadata(IPropertySet* metadata) override;
  HRESULT Synchronize(LONG action, LONG interval) override;
  HRESULT get_CanEditMetadata(VARIANT_BOOL* canEdit) override;

  // ISchemaLock: nobody else shares the class; locks are not kept.
  HRESULT ChangeSchemaLock(LONG lock) override;
  HRESULT GetCurrentSchemaLocks(IUnknown** locks) override;

  // IGeoDatasetSchemaEdit: replaces the spatial reference of the class and of
  // its shape field; the shapes stay as they are.
  HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) override;
  HRESULT AlterSpatialReference(ISpatialReference* reference) override;

  // IInMemoryClassImpl
  HRESULT put_UseShapeCompression(VARIANT_BOOL use) override;
  HRESULT get_UseShapeCompression(VARIANT_BOOL* use) override;
  HRESULT put_UseSwapFile(VARIANT_BOOL use) override;
  HRESULT get_UseSwapFile(VARIANT_BOOL* use) override;

 protected:
  InMemoryClassBase();

  // The object's controlling unknown.
  virtual IUnknown* Controller() = 0;
  // Called before a record's row is deleted (by the row, a cursor or a delete
  // of searched rows); a failure keeps the record and is the delete's answer.
  virtual HRESULT OnRowDeleting(IRow* row);

  // Adding a record directly, from a field-value holder that a row filled
  // (IRowValuesExport): CreateRecord makes a record with the class's defaults
  // (or a copy of the values of `start`, a record of the class's fields),
  // WriteRecord takes the values (the object ID from its field among them; the
  // binding never), QueryWKSEnvelope gives the envelope of its shape (empty
  // without one) and LinkRecord puts it into the record list and the index,
  // raising the highest object ID. A record written from values of an earlier
  // layout of this class is refused with GDB_E_INVALID_FIELDS.
  HRESULT CreateFieldValues(ComPtr<FieldValues>* values);
  HRESULT CreateRecord(ComPtr<Record>* record, const Record* start = nullptr);
  HRESULT WriteRecord(Record& record, const FieldValues& values);
  HRESULT QueryWKSEnvelope(const Record& record, WKSEnvelope* envelope);
  HRESULT LinkRecord(Record& record);
  // A fill's road past the copy an insert makes: CreateOwnRowBuffer makes a
  // row buffer as CreateRowBuffer does and hands over its record too (whose
  // values are a copy of those of `start` when one is given, as CreateRecord's);
  // InsertOwnRecord then takes that record itself into the class, the buffer
  // becoming its row, with what an insert of the buffer gives it (a copy of
  // its shape, the next object ID, no binding). For a caller that inserts
  // each such buffer once and writes nothing more through it.
  HRESULT CreateOwnRowBuffer(IRowBuffer** buffer, ComPtr<Record>* record,
                             const Record* start = nullptr);
  HRESULT InsertOwnRecord(Record& record, LONG* oid);
  // Keeps the row class's factory at hand while a fill makes its rows, so
  // that each row is made without a lookup in the class table. The factory is
  // the one CoCreateInstance would use when the hold is made; a class whose
  // rows cannot be made that way makes them as before, failing as before.
  class RowFactoryHold {
   public:
    explicit RowFactoryHold(InMemoryClassBase& owner);
    ~RowFactoryHold();
    RowFactoryHold(const RowFactoryHold&) = delete;
    RowFactoryHold& operator=(const RowFactoryHold&) = delete;

   private:
    InMemoryClassBase& owner_;
    ComPtr<IClassFactory> outer_;  // the hold this one is within, if any
  };

  // Visits every record of a class that is made and not deleted, in object-ID
  // order with its row made, as a search of every row gives them (records
  // linked meanwhile come too): `visit(Record&)`. A record whose row cannot be
  // made ends the walk with that failure. A visit may delete the record it
  // is given. `prepare(const Record&)` sees each
  // record a few places before its visit (records the walk skips or has not
  // reached yet aside), so that what the visit will touch can be fetched
  // ahead: the records of a large class are far apart in memory.
  template <class Visit, class Prepare>
  HRESULT ForEachRecord(Visit&& visit, Prepare&& prepare) {
    // The record itself is fetched twice as far ahead, for `prepare` to read.
    constexpr int kRecordsAhead = 8;
    RecordList::Walk walk(records_);
    RecordList::Walk ahead(records_);
    RecordList::Lookahead farAhead(records_);
    for (int i = 0; i < 2 * kRecordsAhead; ++i) {
      if (const Record* next = farAhead.Next()) __builtin_prefetch(next);
      if (i < kRecordsAhead) continue;
      if (const Record* next = ahead.Next()) prepare(*next);
    }
    while (Record* record = walk.Next()) {
      if (const Record* next = farAhead.Next()) __builtin_prefetch(next);
      if (const Record* next = ahead.Next()) prepare(*next);
      const HRESULT hr = EnsureRow(*record);
      if (FAILED(hr)) return hr;
      // The list keeps its reference to a record deleted while a walk is
      // open, so the record outlives a visit that deletes it.
      visit(*record);
    }
    return S_OK;
  }

  // The binding field (record.h): -1 for none. Records hold no value there
  // from then on.
  HRESULT UseBindingField(LONG index);
  // The binding of the record with the object ID (0: none), set only here:
  // GDB_E_ROW_NOT_FOUND for an object ID that no record has.
  HRESULT SetRecordBinding(LONG oid, uint64_t bits);
  HRESULT GetRecordBinding(LONG oid, uint64_t* bits);

  // The class's data.
  bool IsCreated() const { return layout_ != nullptr; }
  bool IsDeleted() const { return deleted_; }
  const RecordLayout& Layout() const { return *layout_; }
  LONG OidFieldIndex() const { return layout_ ? layout_->oid_index : -1; }
  LONG ShapeFieldIndex() const { return layout_ ? layout_->shape_index : -1; }
  LONG HighestOid() const { return highest_oid_; }
  void RaiseHighestOid(LONG oid);
  const WKSEnvelope& ClassExtent() const { return extent_; }
  ISpatialReference* SpatialReference() const { return spatial_reference_.Get(); }
  // Replaces the class's spatial reference (and its shape field's, once made).
  HRESULT PutSpatialReference(ISpatialReference* reference);
  RecordList& Records() override { return records_; }

 private:
  // RecordOwner
  HRESULT GiveTable(ITable** table) override;
  HRESULT StoreRecord(Record& record) override;
  HRESULT DeleteRecord(Record& record) override;
  LONG FeatureType() const override { return feature_type_; }
  IUnknown* Identity() override { return Controller(); }
  const RecordLayout& CurrentLayout() const override { return *layout_; }
  HRESULT EnsureRow(Record& record) override;
  HRESULT UpdateRecord(Record& record, IRow* row) override;
  HRESULT InsertBuffer(IRowBuffer* buffer, LONG* oid) override;
  HRESULT ChooseRecords(IQueryFilter* filter, RecordChoice* choice) override;

  // E_FAIL (reported) unless the class was made and not deleted.
  HRESULT Usable() const;
  // Makes a layout of the definitions, which becomes the class's current one.
  HRESULT AdoptLayout(std::vector<host::geodatabase::FieldDefinition> fields, int oidIndex,
                      int shapeIndex, int bindingIndex);
  bool IsOwnLayout(const RecordLayout* layout) const;
  // How values are written into a record: taking the object ID they hold (a
  // record added directly), refusing a change of the binding (an update
  // cursor), or leaving the binding out (an insert, which copies no binding).
  enum class ValueUse { kTakeObjectId, kKeepBinding, kDropBinding };
  HRESULT WriteValues(Record& record, const FieldValues& values, ValueUse use);
  // The highest object ID + 1, which becomes the highest.
  HRESULT NextOid(LONG* oid);
  // A new row for a record that is not in the class yet, made by CreateRecord
  // from `start`; `record` (may be null) takes the record.
  HRESULT NewRow(bool reserveOid, REFIID riid, void** row, ComPtr<Record>* record = nullptr,
                 const Record* start = nullptr);
  // An inserted record's end: the next object ID, the link and the extent.
  HRESULT LinkInserted(Record& record, LONG* oid);
  // Makes the record's row object and attaches it; `made` (may be null) takes
  // it as `riid`.
  HRESULT MakeRowFor(Record& record, REFIID riid, void** made);
  // The record's row (made when it has none) as `riid`; GDB_E_ROW_NOT_FOUND for null.
  HRESULT RowOf(Record* record, REFIID riid, void** row);
  // The values a row buffer holds, as a holder of this library gives them.
  HRESULT ValuesOf(IRowBuffer* buffer, ComPtr<FieldValues>* values);
  HRESULT WidenExtentBy(const Record& record);
  HRESULT Cursor(IQueryFilter* filter, CursorKind kind, ComPtr<ICursor>* cursor);
  HRESULT CountOf(IQueryFilter* filter, LONG* count);
  void Unregister();

  ClassLink* link_;  // counted
  ComPtr<IWorkspace> workspace_;
  std::u16string name_;
  std::u16string browse_name_;
  std::vector<std::unique_ptr<RecordLayout>> layouts_;  // every layout made, the current last
  const RecordLayout* layout_ = nullptr;
  CLSID row_clsid_ = CLSID_NULL;
  ComPtr<IClassFactory> row_factory_;  // while a RowFactoryHold lasts
  LONG feature_type_ = kFeatureSimple;
  LONG highest_oid_ = 0;
  WKSEnvelope extent_;
  ComPtr<ISpatialReference> spatial_reference_;
  ComPtr<IPropertySet> metadata_;
  bool deleted_ = false;
  bool use_shape_compression_ = true;
  bool use_swap_file_ = true;
  RecordList records_;
  RecordQuery query_{records_};
};

}  // namespace inmemory
