// What table and feature-class objects share: every operation of ITable,
// IObjectClass, IDataset, ITableWrite2, ITableWriteImpl and ITableCapabilities,
// over the class's core. Only the table objects include this.
#pragma once

#include <memory>
#include <vector>

#include "com/class_table.h"
#include "com/com_object.h"
#include "framework/bstring.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/cursor.h"
#include "host/geodatabase/enumerators.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/fields.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/index.h"
#include "host/geodatabase/names.h"
#include "host/geodatabase/query_filter.h"
#include "host/geodatabase/row.h"
#include "host/geodatabase/selection_set.h"
#include "host/geodatabase/table.h"
#include "host/geodatabase/uid.h"

namespace host::geodatabase {

// The object IDs of a VT_ARRAY of VT_I4 (or of VARIANTs holding integers), or of a
// single VT_I4.
HRESULT ReadOids(const VARIANT& oids, std::vector<int64_t>* rowids);
// Deletes each row of the set (objects answering IRow) through IRow::Delete and
// removes it from the set; the first failure ends the walk and is answered.
HRESULT DeleteEachRow(ISet* rows);
// The definition of an index object (of any implementation).
HRESULT ReadIndexDefinition(IIndex* index, IndexDefinition* definition);

// Every operation of tables and feature classes alike. `ClassInterface` is
// IObjectClass for a table and IFeatureClass (which extends it) for a feature class.
template <class Derived, class ClassInterface, class... Extra>
class TableObject : public com::Object<Derived, ITable, ClassInterface, IDataset, ITableWrite2,
                                       ITableWriteImpl, ITableCapabilities, Extra...> {
 public:
  // Takes this object out of the registry, where it is found by class id and inner identity.
  // registry_ is null when Attach never ran, and then core_ must not be touched. The registry
  // pointer still holds here because workspace_ drops its reference only after this body has run.
  ~TableObject() override {
    if (registry_) registry_->ForgetTable(core_->Definition().id, this->Inner());
  }

  // Must run before the other methods, which use core_ without a null check. The registry pointer
  // is good only as long as the workspace lives, so the two are set together.
  void Attach(IWorkspace* workspace, TableRegistry* registry,
              const std::shared_ptr<TableCore>& core) {
    workspace_.Assign(workspace);
    registry_ = registry;
    core_ = core;
  }

  // IClass
  HRESULT FindField(BSTR name, LONG* index) override {
    if (!index) return E_POINTER;
    *index = -1;
    // Refresh comes first so that the position counts in the current layout. An unknown name is no
    // failure: the code is Refresh's own, and the caller has to look at the index.
    const HRESULT hr = core_->Refresh();
    if (SUCCEEDED(hr)) *index = core_->FindField(TextOf(name));
    return hr;
  }
  HRESULT get_Fields(IFields** fields) override {
    if (!fields) return E_POINTER;
    *fields = nullptr;
    const HRESULT hr = core_->Refresh();
    return SUCCEEDED(hr) ? core_->Layout()->field_set.CopyTo(fields) : hr;
  }
  // Builds new index objects from the definitions on each call, so setting a property of one
  // leaves the table's own definitions as they are; AddIndex and DeleteIndex change those.
  HRESULT get_Indexes(IIndexes** indexes) override {
    if (!indexes) return E_POINTER;
    *indexes = nullptr;
    return Guarded([&] {
      HRESULT hr = core_->Refresh();
      if (FAILED(hr)) return hr;
      ComPtr<Indexes> list;
      hr = com::MakeObject(&list);
      for (const IndexDefinition& definition : core_->Definition().indexes) {
        // After a failure the remaining definitions are passed over, and the half-filled list is
        // released with `list` instead of reaching the caller.
        if (SUCCEEDED(hr)) hr = AddIndexObject(definition, list.Get());
      }
      if (SUCCEEDED(hr)) *indexes = list.Detach();
      return hr;
    });
  }
  HRESULT AddField(IField* field) override {
    return Guarded([&] {
      // The field object only describes the new field: its definition is read out and handed to
      // the core, not the object itself.
      FieldDefinition definition;
      const HRESULT hr = ReadFieldDefinition(field, &definition);
      return SUCCEEDED(hr) ? core_->AddField(std::move(definition)) : hr;
    });
  }
  HRESULT DeleteField(IField* field) override {
    if (!field) return E_POINTER;
    return Guarded([&] {
      // Only the name counts, so a field object from elsewhere with the right name will do as well
      // as one from this table.
      BString name;
      const HRESULT hr = field->get_Name(name.Put());
      return SUCCEEDED(hr) ? core_->DeleteField(name.View()) : hr;
    });
  }
  HRESULT AddIndex(IIndex* index) override {
    return Guarded([&] {
      IndexDefinition definition;
      const HRESULT hr = ReadIndexDefinition(index, &definition);
      return SUCCEEDED(hr) ? core_->AddIndex(std::move(definition)) : hr;
    });
  }
  HRESULT DeleteIndex(IIndex* index) override {
    if (!index) return E_POINTER;
    return Guarded([&] {
      // As in DeleteField, the index is picked by name; its fields and flags are not compared.
      BString name;
      const HRESULT hr = index->get_Name(name.Put());
      return SUCCEEDED(hr) ? core_->DeleteIndex(name.View()) : hr;
    });
  }
  HRESULT get_HasOID(VARIANT_BOOL* hasOID) override { return GiveFlag(core_->HasOid(), hasOID); }
  HRESULT get_OIDFieldName(BSTR* name) override {
    // A negative position means that there is no object ID field; the name is then empty, and the
    // fields are not indexed with it.
    const int oid = core_->Layout()->oid_index;
    return GiveText(oid >= 0 ? core_->Definition().fields[oid].name : std::u16string(), name);
  }
  HRESULT get_CLSID(IUID** clsid) override { return GiveUid(core_->Definition().clsid, clsid); }
  HRESULT get_EXTCLSID(IUID** clsid) override {
    return GiveUid(core_->Definition().ext_clsid, clsid);
  }
  HRESULT get_Extension(IUnknown** extension) override { return GiveNull(extension); }
  HRESULT get_ExtensionProperties(IPropertySet** properties) override {
    return GiveNull(properties);
  }

  // ITable
  HRESULT CreateRow(IRow** row) override {
    if (!row) return E_POINTER;
    *row = nullptr;
    // CreateRow and CreateRowBuffer both hand out a row made by NewBuffer and differ only in the
    // interface the caller sees. The local pointer releases a row whose defaults could not be set,
    // so the caller gets a finished row or null.
    ComPtr<IRow> made;
    const HRESULT hr = NewBuffer(&made);
    if (SUCCEEDED(hr)) *row = made.Detach();
    return hr;
  }
  HRESULT GetRow(LONG oid, IRow** row) override {
    if (!row) return E_POINTER;
    *row = nullptr;
    return Guarded([&] {
      if (!core_->HasOid()) return ReportError(E_FAIL, u"The table has no object IDs");
      ComPtr<ICursor> cursor;
      // The two flags are recycling and updating. The row must not be a recycled one, since it
      // outlives the cursor, which is released when this block ends.
      HRESULT hr = MakeRowidCursor(Source(), {oid}, false, false, &cursor);
      if (SUCCEEDED(hr)) hr = cursor->NextRow(row);
      // S_FALSE is how the cursor says it has no more rows. COM counts it as success, so without
      // this test a missing ID would look like a found row.
      if (hr == S_FALSE) {
        return ReportError(GDB_E_ROW_NOT_FOUND,
                           u"No row of " + core_->Definition().name + u" has this object ID");
      }
      return hr;
    });
  }
  HRESULT GetRows(VARIANT oids, VARIANT_BOOL recycling, ICursor** cursor) override {
    if (!cursor) return E_POINTER;
    *cursor = nullptr;
    return Guarded([&] {
      std::vector<int64_t> rowids;
      // An argument that cannot be read as IDs ends the call before a cursor is made.
      HRESULT hr = ReadOids(oids, &rowids);
      ComPtr<ICursor> made;
      if (SUCCEEDED(hr)) {
        hr = MakeRowidCursor(Source(), std::move(rowids), recycling != VARIANT_FALSE, false, &made);
      }
      if (SUCCEEDED(hr)) *cursor = made.Detach();
      return hr;
    });
  }
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override {
    if (!buffer) return E_POINTER;
    *buffer = nullptr;
    ComPtr<IRow> made;
    const HRESULT hr = NewBuffer(&made);
    if (SUCCEEDED(hr)) *buffer = made.Detach();
    return hr;
  }
  HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) override {
    return Guarded([&] {
      FilterText text;
      HRESULT hr = ReadFilter(filter, &text);
      // The refresh has to precede CellsOfBuffer, which fits the buffer's cells to the layout it
      // is given.
      if (SUCCEEDED(hr)) hr = core_->Refresh();
      const std::vector<Cell>* cells = nullptr;
      // `cells` can point into the buffer or into `scratch`, so `scratch` has to live until the
      // copy below is made.
      std::vector<Cell> scratch;
      if (SUCCEEDED(hr)) hr = CellsOfBuffer(buffer, *core_->Layout(), &cells, &scratch);
      if (FAILED(hr)) return hr;
      // UpdateWhere gets a vector of its own, so nothing it does to it reaches the caller's
      // buffer.
      std::vector<Cell> copy = *cells;
      return core_->UpdateWhere(text, copy);
    });
  }
  // Passes the filter to the core as a whole and makes no row objects here, unlike DeleteRows,
  // which calls IRow::Delete on each row of its set.
  HRESULT DeleteSearchedRows(IQueryFilter* filter) override {
    return Guarded([&] {
      FilterText text;
      const HRESULT hr = ReadFilter(filter, &text);
      return SUCCEEDED(hr) ? core_->DeleteWhere(text) : hr;
    });
  }
  HRESULT RowCount(IQueryFilter* filter, LONG* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return Guarded([&] {
      FilterText text;
      const HRESULT hr = ReadFilter(filter, &text);
      return SUCCEEDED(hr) ? core_->Count(text, count) : hr;
    });
  }
  // Search, Update and Insert are declared by each class: a feature class has
  // them twice, for rows and for features.
  HRESULT Select(IQueryFilter* filter, LONG, LONG, IWorkspace*,
                 ISelectionSet** selection) override {
    if (!selection) return E_POINTER;
    *selection = nullptr;
    // The two numbers and the workspace argument are ignored: whatever they hold, the set is built
    // from the object IDs that match at the time of the call.
    return Guarded([&] {
      FilterText text;
      std::vector<int64_t> rowids;
      HRESULT hr = ReadFilter(filter, &text);
      if (SUCCEEDED(hr)) hr = core_->SelectRowids(text, &rowids);
      if (FAILED(hr)) return hr;
      return MakeSelectionSet(Source(), std::move(rowids), selection);
    });
  }

  // IObjectClass
  HRESULT get_ObjectClassID(LONG* id) override {
    if (!id) return E_POINTER;
    *id = core_->Definition().id;
    return S_OK;
  }
  HRESULT get_RelationshipClasses(LONG, IUnknown** classes) override { return GiveNull(classes); }
  HRESULT get_AliasName(BSTR* alias) override {
    const ClassDefinition& definition = core_->Definition();
    // An empty alias falls back to the name: a class named roads without an alias answers roads.
    return GiveText(definition.alias.empty() ? definition.name : definition.alias, alias);
  }

  // IDataset
  HRESULT get_Name(BSTR* name) override { return GiveText(core_->Definition().name, name); }
  HRESULT get_FullName(IName** name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    return Guarded([&] {
      // The table's full name carries the name of its workspace, so the chain runs from the
      // workspace as a dataset, through its full name, to its IWorkspaceName, and only then makes
      // the DatasetName. A link without the needed interface ends it with E_FAIL.
      ComPtr<IDataset> workspace = workspace_.template As<IDataset>();
      ComPtr<IName> workspaceName;
      ComPtr<IDatasetName> datasetName;
      HRESULT hr = workspace ? workspace->get_FullName(workspaceName.Put()) : E_FAIL;
      ComPtr<IWorkspaceName> ofWorkspace;
      if (SUCCEEDED(hr)) {
        ComPtr<IDatasetName> asDataset = workspaceName.As<IDatasetName>();
        hr = asDataset ? asDataset->get_WorkspaceName(ofWorkspace.Put()) : E_FAIL;
      }
      if (SUCCEEDED(hr)) {
        hr = DatasetName::Create(core_->Definition().name, DatasetKind(), ofWorkspace.Get(),
                                 &datasetName);
      }
      if (SUCCEEDED(hr))
        hr = datasetName->QueryInterface(IName::iid, reinterpret_cast<void**>(name));
      return hr;
    });
  }
  HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
  HRESULT put_BrowseName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Type(LONG* type) override {
    if (!type) return E_POINTER;
    *type = DatasetKind();
    return S_OK;
  }
  HRESULT get_Category(BSTR* category) override {
    return GiveText(
        DatasetKind() == kDatasetFeatureClass ? u"SQLite Feature Class" : u"SQLite Table",
        category);
  }
  // Callers get an empty enumerator they can walk, not null.
  HRESULT get_Subsets(IEnumDataset** subsets) override {
    return MakeEnumerator<IEnumDataset, IDataset>({}, subsets);
  }
  HRESULT get_Workspace(IWorkspace** workspace) override { return workspace_.CopyTo(workspace); }
  HRESULT get_PropertySet(IPropertySet** properties) override { return GiveNull(properties); }
  HRESULT CanCopy(VARIANT_BOOL* canCopy) override { return GiveFlag(false, canCopy); }
  // Agrees with CanCopy, and clears the out pointer so that a caller who overlooks the code finds
  // null and not a stray value.
  HRESULT Copy(BSTR, IWorkspace*, IDataset** copy) override {
    if (copy) *copy = nullptr;
    return E_NOTIMPL;
  }
  HRESULT CanDelete(VARIANT_BOOL* canDelete) override { return GiveFlag(true, canDelete); }
  // Drops the class behind the core; this object itself lives on until its last reference is
  // released.
  HRESULT Delete() override {
    return Guarded([&] { return core_->Drop(); });
  }
  HRESULT CanRename(VARIANT_BOOL* canRename) override { return GiveFlag(true, canRename); }
  HRESULT Rename(BSTR name) override {
    return Guarded([&] { return core_->Rename(TextOf(name)); });
  }

  // ITableWrite2
  HRESULT DeleteRows(ISet* rows) override { return DeleteEachRow(rows); }
  // InsertRows and InsertRowsEx share one helper, as do UpdateRows and UpdateRowsEx, so a change
  // to InsertCursor or UpdateCursor reaches both interfaces.
  HRESULT InsertRows(VARIANT_BOOL useBuffering, ICursor** cursor) override {
    return InsertCursor(useBuffering, cursor);
  }
  HRESULT UpdateRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    return UpdateCursor(filter, recycling, cursor);
  }

  // ITableWriteImpl
  HRESULT InsertRowsEx(VARIANT_BOOL useBuffering, ICursor** cursor) override {
    return InsertCursor(useBuffering, cursor);
  }
  HRESULT UpdateRowsEx(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    return UpdateCursor(filter, recycling, cursor);
  }

  // ITableCapabilities
  HRESULT get_CanSelect(VARIANT_BOOL* canSelect) override { return GiveFlag(true, canSelect); }

 protected:
  LONG DatasetKind() const {
    return core_->Definition().feature_class ? kDatasetFeatureClass : kDatasetTable;
  }

  // What a cursor or row needs from this table, as it stands at the call. A caller that has not
  // refreshed the core may pass on an old layout, which is why NewBuffer and InsertCursor refresh
  // first.
  CursorSource Source() {
    return {core_, this->Inner(), core_->Layout(), core_->Definition().feature_class, core_->Db()};
  }

  // `data` is a plain pointer to the new row's values, used while `row` holds the row. When
  // setting the defaults fails, `row` is already filled, so callers receive it in a local pointer
  // and pass it on only on success.
  HRESULT NewBuffer(ComPtr<IRow>* row) {
    return Guarded([&] {
      HRESULT hr = core_->Refresh();
      RowData* data = nullptr;
      if (SUCCEEDED(hr)) {
        const CursorSource source = Source();
        hr = MakeRow({source.core, source.table, source.layout, source.feature}, row, &data);
      }
      if (SUCCEEDED(hr)) hr = data->ResetToDefaults();
      return hr;
    });
  }

  // The prepared reader moves into the cursor, and no list of IDs is collected first as in
  // UpdateCursor.
  HRESULT SearchCursor(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
    if (!cursor) return E_POINTER;
    *cursor = nullptr;
    return Guarded([&] {
      FilterText text;
      RowReader reader;
      HRESULT hr = ReadFilter(filter, &text);
      if (SUCCEEDED(hr)) hr = core_->PrepareSearch(text, &reader);
      ComPtr<ICursor> made;
      if (SUCCEEDED(hr)) {
        hr = MakeSearchCursor(Source(), std::move(reader), recycling != VARIANT_FALSE, &made);
      }
      if (SUCCEEDED(hr)) *cursor = made.Detach();
      return hr;
    });
  }

  // Collects the matching IDs before the cursor gives its first row, so edits made on the way
  // cannot change which IDs are on the list: with a filter of state = 1, setting state to 2 in the
  // first row drops none of the others. The price is 8 bytes an ID, about 8 MB for a million rows.
  HRESULT UpdateCursor(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
    if (!cursor) return E_POINTER;
    *cursor = nullptr;
    return Guarded([&] {
      FilterText text;
      std::vector<int64_t> rowids;
      HRESULT hr = ReadFilter(filter, &text);
      if (SUCCEEDED(hr)) hr = core_->SelectRowids(text, &rowids);
      ComPtr<ICursor> made;
      if (SUCCEEDED(hr)) {
        hr = MakeRowidCursor(Source(), std::move(rowids), recycling != VARIANT_FALSE, true, &made);
      }
      if (SUCCEEDED(hr)) *cursor = made.Detach();
      return hr;
    });
  }

  HRESULT InsertCursor(VARIANT_BOOL useBuffering, ICursor** cursor) {
    if (!cursor) return E_POINTER;
    *cursor = nullptr;
    return Guarded([&] {
      HRESULT hr = core_->Refresh();
      ComPtr<ICursor> made;
      // Comparing with VARIANT_FALSE lets a caller who passes 1 instead of VARIANT_TRUE (-1) get
      // buffering too.
      if (SUCCEEDED(hr)) hr = MakeInsertCursor(Source(), useBuffering != VARIANT_FALSE, &made);
      if (SUCCEEDED(hr)) *cursor = made.Detach();
      return hr;
    });
  }

  // The same cursor as the IFeatureCursor a feature class gives.
  template <class Out>
  static HRESULT AsFeatureCursor(HRESULT made, ICursor* cursor, Out** out) {
    // Uses up the caller's reference to `cursor`: QueryInterface adds one for `out` and Release
    // drops the old one, so one remains on success and the cursor is let go on failure. When
    // `made` is a failure, `out` is left untouched, so the caller has to clear it beforehand.
    if (FAILED(made) || !cursor) return made;
    const HRESULT hr = cursor->QueryInterface(Out::iid, reinterpret_cast<void**>(out));
    cursor->Release();
    return hr;
  }

  std::shared_ptr<TableCore> core_;

 private:
  static HRESULT GiveUid(const GUID& value, IUID** uid) {
    if (!uid) return E_POINTER;
    *uid = nullptr;
    // A null GUID means that the class has none. The answer is S_OK with a null pointer, so
    // callers must test the pointer as well as the code.
    if (value == GUID_NULL) return S_OK;
    ComPtr<IUID> made;
    const HRESULT hr = MakeUid(value, &made);
    if (SUCCEEDED(hr)) *uid = made.Detach();
    return hr;
  }

  // Rebuilds one index object from its definition. Each step runs only while `hr` is good, so
  // after a failure the rest is passed over and nothing is appended to `list`.
  HRESULT AddIndexObject(const IndexDefinition& definition, Indexes* list) {
    ComPtr<Index> index;
    ComPtr<Fields> fields;
    HRESULT hr = com::MakeObject(&index);
    if (SUCCEEDED(hr)) hr = com::MakeObject(&fields);
    BString name(definition.name);
    if (SUCCEEDED(hr)) hr = index->put_Name(name.Get());
    if (SUCCEEDED(hr)) hr = index->put_IsUnique(definition.unique ? VARIANT_TRUE : VARIANT_FALSE);
    if (SUCCEEDED(hr)) {
      hr = index->put_IsAscending(definition.ascending ? VARIANT_TRUE : VARIANT_FALSE);
    }
    if (SUCCEEDED(hr)) {
      hr = index->put_IgnoresCase(definition.ignores_case ? VARIANT_TRUE : VARIANT_FALSE);
    }
    for (const std::u16string& fieldName : definition.fields) {
      ComPtr<IField> field;
      // A field name that is not found is left out without an error: for an index over A and B
      // where B is missing, the object lists A alone. The fields keep the order of the definition.
      const int at = core_->FindField(fieldName);
      if (SUCCEEDED(hr) && at >= 0) hr = core_->Layout()->field_set->get_Field(at, field.Put());
      if (SUCCEEDED(hr) && field) hr = fields->AddField(field.Get());
    }
    if (SUCCEEDED(hr)) hr = index->putref_Fields(fields.Get());
    if (SUCCEEDED(hr)) hr = list->AddIndex(index.Get());
    return hr;
  }

  ComPtr<IWorkspace> workspace_;
  TableRegistry* registry_ = nullptr;  // the workspace's; held through workspace_
};

}  // namespace host::geodatabase
