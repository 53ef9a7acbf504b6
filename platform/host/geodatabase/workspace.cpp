/*
 * Opens, creates and lists the tables of one SQLite database for COM callers, and runs SQL on it.
 * A name is resolved through the catalogue to a class ID, and the ID through tables_ to a table
 * object, so callers that ask for a class while its object is alive get that same object. SQL
 * texts pass PrepareForCaller, which is told what kind of statement the door accepts, then
 * parameter binding where the door takes parameters; the doors that may write run inside a
 * transaction unit. Edit sessions and tokens are passed straight to the database's Transactions
 * object, so this class keeps no transaction state.
 */
#include "host/geodatabase/workspace.h"

#include <filesystem>

#include "com/class_table.h"
#include "com/safearray.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/catalogue.h"
#include "host/geodatabase/enumerators.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/field_definition.h"
#include "host/geodatabase/fields.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/names.h"
#include "host/geodatabase/property_set.h"
#include "host/geodatabase/query_def.h"
#include "host/geodatabase/query_filter.h"
#include "host/geodatabase/query_rows.h"
#include "host/geodatabase/result_columns.h"
#include "host/geodatabase/sql_text.h"
#include "host/geodatabase/uid.h"
#include "host/geodatabase/workspace_dataset.h"

namespace host::geodatabase {

namespace {

// Decides whether a class belongs in a listing. A dataset type other than these three matches no
// class, so asking for one gives an empty list and not an error.
bool OfType(const ClassSummary& summary, LONG type) {
  switch (type) {
    case kDatasetAny:
      return true;
    case kDatasetFeatureClass:
      return summary.feature_class;
    case kDatasetTable:
      return !summary.feature_class;
    default:
      return false;
  }
}

// Binds a value given by a caller to a parameter of a statement.
HRESULT BindParameter(Statement& statement, int index, const VARIANT& given) {
  // VariantCopyInd reads a VT_BYREF value through, so the switch below only has to know the plain
  // types.
  Variant value;
  HRESULT hr = VariantCopyInd(value.Put(), &given);
  if (FAILED(hr)) return hr;
  const VARIANT& v = value.Get();
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return statement.BindNull(index);
    case VT_BOOL:
      // VARIANT_TRUE is -1, so the flag is turned into 1 here; bound as it stands it would not
      // equal the 1 that SQL yields for a true comparison.
      return statement.BindInteger(index, v.boolVal ? 1 : 0);
    case VT_R4:
      // A float is widened to double without rounding back: 0.1f is bound as about
      // 0.100000001490116, which does not equal the SQL literal 0.1.
      return statement.BindReal(index, v.fltVal);
    case VT_R8:
    case VT_DATE:
      // A VT_DATE is a double in the same place of the union, so both types share this line. The
      // date is bound as its day count from 30 December 1899: noon on 1 January 1900 goes in as
      // 2.5.
      return statement.BindReal(index, v.dblVal);
    case VT_BSTR:
      return statement.BindText(index, TextOf(v.bstrVal));
    default:
      break;
  }
  // Objects and byte arrays take the path of a blob field: a definition made up for the purpose
  // tells CellFromVariant how to read the value, and BindCell binds what comes out.
  if (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH || v.vt == (VT_ARRAY | VT_UI1)) {
    FieldDefinition blob;
    blob.type = kFieldBlob;
    Cell cell;
    hr = CellFromVariant(blob, v, &cell);
    return SUCCEEDED(hr) ? BindCell(statement, index, cell) : hr;
  }
  // The types left over, such as VT_I2, VT_I4 or VT_UI4, are widened to 64 bits, the width of
  // SQLite's largest integer. Whatever cannot be converted ends as E_INVALIDARG, whichever code
  // the conversion gave.
  Variant integer;
  if (FAILED(integer.ChangeType(VT_I8, &v))) {
    return ReportError(E_INVALIDARG, u"A parameter has a type that SQL does not take");
  }
  return statement.BindInteger(index, integer.Get().llVal);
}

// Binds the elements of a one-dimensional array of VARIANTs to the statement's parameters by
// position, stopping at the first that fails. VT_EMPTY means that there are no parameters. A
// parameter beyond the end of the array stays unbound, which SQLite reads as NULL.
HRESULT BindParameters(Statement& statement, const VARIANT& parameters) {
  // One level of reference to a VARIANT is read through. The test below then wants exactly
  // VT_ARRAY | VT_VARIANT, so a typed array such as VT_ARRAY | VT_I4 is refused, and so is an
  // array passed with VT_BYREF.
  const VARIANT* list = parameters.vt == (VT_VARIANT | VT_BYREF) ? parameters.pvarVal : &parameters;
  if (list->vt == VT_EMPTY) return S_OK;
  if (list->vt != (VT_ARRAY | VT_VARIANT) || !list->parray) {
    return ReportError(E_INVALIDARG, u"Parameters come as an array of VARIANTs");
  }
  // These starting values describe an empty range, so the loop does nothing if the bounds cannot
  // be read.
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(list->parray, 1, &lower);
  SafeArrayGetUBound(list->parray, 1, &upper);
  HRESULT hr = S_OK;
  for (LONG i = lower; SUCCEEDED(hr) && i <= upper; ++i) {
    Variant item;
    hr = SafeArrayGetElement(list->parray, &i, item.Put());
    // SQLite counts parameters from 1 whatever the array's lower bound is: an array with bounds 5
    // to 7 is bound to parameters 1, 2 and 3.
    if (SUCCEEDED(hr)) hr = BindParameter(statement, static_cast<int>(i - lower + 1), item.Get());
  }
  return hr;
}

}  // namespace

// Makes the workspace in two steps, because the inner dataset needs a finished outer object to be
// aggregated into. Until both succeed the only reference is in `made`, so a failure of the second
// step releases the workspace and the caller keeps the null set above.
HRESULT Workspace::Create(std::shared_ptr<Database> db, IWorkspace** workspace) {
  if (!workspace) return E_POINTER;
  *workspace = nullptr;
  return Guarded([&] {
    ComPtr<Workspace> made;
    HRESULT hr = com::MakeObject(&made, std::move(db));
    if (SUCCEEDED(hr)) {
      hr = MakeWorkspaceDataset(made.Get(), made->dataset_.Put());
    }
    if (SUCCEEDED(hr)) *workspace = made.Detach();
    return hr;
  });
}

// Answers IDataset, which is not among the interfaces of the class itself. dataset_ is still null
// while Create is making the inner object, hence the test.
HRESULT Workspace::QueryOther(REFIID riid, void** object) {
  if (riid == IDataset::iid && dataset_) return dataset_->QueryInterface(riid, object);
  return E_NOINTERFACE;
}

// Takes a table out of the map. The pointer is compared as well as the ID, so that a table which
// goes late cannot remove the entry of a newer object for the same class; `table` must therefore
// be the very pointer that was stored.
void Workspace::ForgetTable(LONG id, IUnknown* table) {
  const auto found = tables_.find(id);
  if (found != tables_.end() && found->second == table) tables_.erase(found);
}

// Gives the one object of a class and registers a new one when none is alive. The map holds no
// reference, so the caller's pointer is what keeps the table alive, and a table must call
// ForgetTable before it goes or the map is left with a dangling pointer.
HRESULT Workspace::TableObject(LONG id, ComPtr<IUnknown>* table) {
  const auto found = tables_.find(id);
  if (found != tables_.end()) {
    // The pointer is handed over before the check, so `table` can be set although the result is a
    // failure; callers must go by the HRESULT.
    table->Assign(found->second);
    std::shared_ptr<TableCore> core;
    return TableCore::Open(db_, id, &core);  // the class may have gone since
  }
  std::shared_ptr<TableCore> core;
  HRESULT hr = TableCore::Open(db_, id, &core);
  if (SUCCEEDED(hr)) hr = MakeTableObject(this, this, core, table);
  // The entry is made only once the object exists, so a failed open leaves nothing in the map.
  if (SUCCEEDED(hr)) tables_[id] = table->Get();
  return hr;
}

// Looks the name up in the catalogue first. FindClassID succeeds with ID 0 when there is no such
// class, which becomes GDB_E_TABLE_NOT_FOUND here; a failure of the lookup itself is passed on
// unchanged.
HRESULT Workspace::TableByName(BSTR name, ComPtr<IUnknown>* table) {
  LONG id = 0;
  HRESULT hr = catalogue::FindClassID(*db_, TextOf(name), &id);
  if (FAILED(hr)) return hr;
  if (id == 0) {
    return ReportError(GDB_E_TABLE_NOT_FOUND, u"No table is named " + std::u16string(TextOf(name)));
  }
  return TableObject(id, table);
}

// Opens each class of the type through TableObject, so the list contains the objects that other
// callers may already hold. The counted pointers in the list keep the tables alive. The first
// failure other than a damaged entry ends the loop and can leave a partly filled list.
HRESULT Workspace::Datasets(LONG type, std::vector<ComPtr<IDataset>>* datasets) {
  return Guarded([&] {
    datasets->clear();
    std::vector<ClassSummary> classes;
    HRESULT hr = catalogue::ListClasses(*db_, &classes);
    for (const ClassSummary& summary : classes) {
      if (FAILED(hr)) break;
      if (!OfType(summary, type)) continue;
      ComPtr<IUnknown> table;
      hr = TableObject(summary.id, &table);
      if (SUCCEEDED(hr)) datasets->push_back(table.As<IDataset>());
      // A class whose catalogue entry is damaged is left out; opening it by name
      // gives the reason.
      if (hr == GDB_E_CORRUPT) hr = S_OK;
    }
    return hr;
  });
}

// IWorkspace

HRESULT Workspace::get_ConnectionProperties(IPropertySet** properties) {
  if (!properties) return E_POINTER;
  *properties = nullptr;
  return Guarded([&] {
    ComPtr<PropertySet> set;
    HRESULT hr = com::MakeObject(&set);
    // SqliteWorkspaceFactory::Open looks for this same key, so the set of a workspace on a file
    // can be given to it to open that file again. The two spellings must stay alike.
    BString key(u"DATABASE");
    Variant path(std::u16string_view(db_->Path()));
    if (SUCCEEDED(hr)) hr = set->SetProperty(key.Get(), path.Get());
    if (SUCCEEDED(hr)) *properties = set.Detach();
    return hr;
  });
}

// The factory is asked for by class ID, which relies on the registration in workspace_factory.cpp.
HRESULT Workspace::get_WorkspaceFactory(IWorkspaceFactory** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  return CoCreateInstance(CLSID_SqliteWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER,
                          IWorkspaceFactory::iid, reinterpret_cast<void**>(factory));
}

HRESULT Workspace::get_Datasets(LONG type, IEnumDataset** datasets) {
  if (!datasets) return E_POINTER;
  *datasets = nullptr;
  return Guarded([&] {
    std::vector<ComPtr<IDataset>> list;
    const HRESULT hr = Datasets(type, &list);
    return SUCCEEDED(hr) ? MakeEnumerator<IEnumDataset, IDataset>(std::move(list), datasets) : hr;
  });
}

// Builds the names from the catalogue's summaries without opening a table. A class that Datasets
// leaves out because its entry is damaged can therefore still be named here. All the names share
// one workspace name as their parent.
HRESULT Workspace::get_DatasetNames(LONG type, IEnumDatasetName** names) {
  if (!names) return E_POINTER;
  *names = nullptr;
  return Guarded([&] {
    std::vector<ClassSummary> classes;
    HRESULT hr = catalogue::ListClasses(*db_, &classes);
    ComPtr<IWorkspaceName> workspaceName;
    if (SUCCEEDED(hr)) hr = WorkspaceName::Create(db_->Path(), this, &workspaceName);
    std::vector<ComPtr<IDatasetName>> list;
    for (const ClassSummary& summary : classes) {
      if (FAILED(hr)) break;
      if (!OfType(summary, type)) continue;
      ComPtr<IDatasetName> name;
      hr = DatasetName::Create(summary.name,
                               summary.feature_class ? kDatasetFeatureClass : kDatasetTable,
                               workspaceName.Get(), &name);
      if (SUCCEEDED(hr)) list.push_back(name);
    }
    return SUCCEEDED(hr) ? MakeEnumerator<IEnumDatasetName, IDatasetName>(std::move(list), names)
                         : hr;
  });
}

HRESULT Workspace::get_PathName(BSTR* path) {
  return GiveText(db_->Path(), path);
}

HRESULT Workspace::get_Type(LONG* type) {
  if (!type) return E_POINTER;
  *type = kWorkspaceLocalDatabase;
  return S_OK;
}

HRESULT Workspace::IsDirectory(VARIANT_BOOL* isDirectory) {
  return GiveFlag(false, isDirectory);
}

// A database without a path has no file to look for and counts as existing. The overload that
// takes an error code does not throw on a failed look-up; such a failure reads as false.
HRESULT Workspace::Exists(VARIANT_BOOL* exists) {
  std::error_code error;
  return GiveFlag(
      db_->Path().empty() || std::filesystem::exists(com::Utf16ToUtf8(db_->Path()), error), exists);
}

// Prepares before the unit begins, so a text that is refused opens no transaction. The unit is
// committed only after a run that succeeded. This door takes no parameters and gives no row count;
// Execute does both.
HRESULT Workspace::ExecuteSQL(BSTR statement) {
  return Guarded([&] {
    Statement prepared;
    HRESULT hr = db_->PrepareForCaller(TextOf(statement), CallerStatement::kAny, &prepared);
    Transactions::Unit unit(db_->Transaction());
    if (SUCCEEDED(hr)) hr = unit.Begin();
    if (SUCCEEDED(hr)) hr = prepared.Run();
    if (SUCCEEDED(hr)) hr = unit.Commit();
    return hr;
  });
}

HRESULT Workspace::AddAggregatedWorkspace(IWorkspace*) {
  return E_NOTIMPL;
}

// IFeatureWorkspace

HRESULT Workspace::OpenTable(BSTR name, ITable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  return Guarded([&] {
    ComPtr<IUnknown> found;
    const HRESULT hr = TableByName(name, &found);
    return SUCCEEDED(hr) ? found->QueryInterface(ITable::iid, reinterpret_cast<void**>(table)) : hr;
  });
}

// Finds the table by name like OpenTable, then lets QueryInterface decide whether it is a feature
// class.
HRESULT Workspace::OpenFeatureClass(BSTR name, IFeatureClass** featureClass) {
  if (!featureClass) return E_POINTER;
  *featureClass = nullptr;
  return Guarded([&] {
    ComPtr<IUnknown> found;
    HRESULT hr = TableByName(name, &found);
    if (FAILED(hr)) return hr;
    hr = found->QueryInterface(IFeatureClass::iid, reinterpret_cast<void**>(featureClass));
    if (FAILED(hr)) {
      // The code of the failed query is kept and only the text is added, so callers can still tell
      // a table of the wrong kind from GDB_E_TABLE_NOT_FOUND.
      return ReportError(hr,
                         u"The table " + std::u16string(TextOf(name)) + u" is not a feature class");
    }
    return hr;
  });
}

// Does the work of CreateTable and CreateFeatureClass: gathers a ClassDefinition from the
// arguments, has TableCore write it, then makes and registers the table object. All arguments are
// read and checked before TableCore::Create, so a bad field or UID creates nothing. Both UIDs may
// be null, and their GUIDs then keep the definition's defaults.
HRESULT Workspace::CreateClass(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                               bool featureClass, LONG featureType, BSTR shapeFieldName,
                               ComPtr<IUnknown>* table) {
  ClassDefinition definition;
  definition.name.assign(TextOf(name));
  definition.feature_class = featureClass;
  definition.feature_type = featureClass ? featureType : 0;
  HRESULT hr = S_OK;
  if (clsid) hr = GuidOfUid(clsid, &definition.clsid);
  if (SUCCEEDED(hr) && extClsid) hr = GuidOfUid(extClsid, &definition.ext_clsid);
  std::vector<ComPtr<IField>> list;
  if (SUCCEEDED(hr)) hr = ListFields(fields, &list);
  for (const ComPtr<IField>& field : list) {
    if (FAILED(hr)) break;
    FieldDefinition read;
    hr = ReadFieldDefinition(field.Get(), &read);
    if (SUCCEEDED(hr)) definition.fields.push_back(std::move(read));
  }
  if (FAILED(hr)) return hr;
  // The geometry field is found by its type among the fields; the name given is only checked
  // against it, without regard to case. With a geometry field "Shape", the name "SHAPE" passes and
  // "Geom" fails with GDB_E_INVALID_FIELDS. A null or empty name skips the check.
  if (featureClass && SysStringLen(shapeFieldName) > 0) {
    const int shape = definition.ShapeIndex();
    if (shape < 0 || !com::EqualsNoCase(definition.fields[shape].name, TextOf(shapeFieldName))) {
      return ReportError(GDB_E_INVALID_FIELDS, u"The geometry field is not named " +
                                                   std::u16string(TextOf(shapeFieldName)));
    }
  }
  std::shared_ptr<TableCore> core;
  hr = TableCore::Create(db_, std::move(definition), &core);
  if (SUCCEEDED(hr)) hr = MakeTableObject(this, this, core, table);
  // The definition was moved into TableCore::Create, so the ID of the new class has to be read
  // from the core.
  if (SUCCEEDED(hr)) tables_[core->Definition().id] = table->Get();
  return hr;
}

HRESULT Workspace::CreateTable(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid, BSTR,
                               ITable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  return Guarded([&] {
    ComPtr<IUnknown> made;
    // A plain table passes no feature type and no geometry field name, which also skips the name
    // check in CreateClass. The configuration keyword is ignored.
    const HRESULT hr = CreateClass(name, fields, clsid, extClsid, false, 0, nullptr, &made);
    return SUCCEEDED(hr) ? made->QueryInterface(ITable::iid, reinterpret_cast<void**>(table)) : hr;
  });
}

HRESULT Workspace::CreateFeatureClass(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                                      LONG featureType, BSTR shapeFieldName, BSTR,
                                      IFeatureClass** featureClass) {
  if (!featureClass) return E_POINTER;
  *featureClass = nullptr;
  return Guarded([&] {
    ComPtr<IUnknown> made;
    const HRESULT hr =
        CreateClass(name, fields, clsid, extClsid, true, featureType, shapeFieldName, &made);
    return SUCCEEDED(hr)
               ? made->QueryInterface(IFeatureClass::iid, reinterpret_cast<void**>(featureClass))
               : hr;
  });
}

// Operations that are not offered still clear their out parameter, so a caller that releases it
// whatever the result does not touch a stray pointer.
HRESULT Workspace::OpenFeatureDataset(BSTR, IUnknown** dataset) {
  if (dataset) *dataset = nullptr;
  return E_NOTIMPL;
}

HRESULT Workspace::CreateFeatureDataset(BSTR, ISpatialReference*, IUnknown** dataset) {
  if (dataset) *dataset = nullptr;
  return E_NOTIMPL;
}

HRESULT Workspace::CreateQueryDef(IQueryDef** queryDef) {
  if (!queryDef) return E_POINTER;
  *queryDef = nullptr;
  return Guarded([&] {
    ComPtr<QueryDef> made;
    // The query definition is given the shared database and not this workspace.
    const HRESULT hr = com::MakeObject(&made, db_);
    if (SUCCEEDED(hr)) *queryDef = made.Detach();
    return hr;
  });
}

HRESULT Workspace::OpenFeatureQuery(BSTR, IQueryDef*, IUnknown** dataset) {
  if (dataset) *dataset = nullptr;
  return E_NOTIMPL;
}

HRESULT Workspace::OpenRelationshipClass(BSTR, IUnknown** relationship) {
  if (relationship) *relationship = nullptr;
  return E_NOTIMPL;
}

HRESULT Workspace::CreateRelationshipClass(BSTR, IUnknown*, IUnknown*, IUnknown** relationship) {
  if (relationship) *relationship = nullptr;
  return E_NOTIMPL;
}

HRESULT Workspace::OpenRelationshipQuery(IUnknown*, VARIANT_BOOL, IQueryFilter*, ITable** table) {
  if (table) *table = nullptr;
  return E_NOTIMPL;
}

// IObjectClassLookup

HRESULT Workspace::OpenObjectClass(LONG objectClassID, IObjectClass** objectClass) {
  if (!objectClass) return E_POINTER;
  *objectClass = nullptr;
  return Guarded([&] {
    ComPtr<IUnknown> found;
    const HRESULT hr = TableObject(objectClassID, &found);
    return SUCCEEDED(hr)
               ? found->QueryInterface(IObjectClass::iid, reinterpret_cast<void**>(objectClass))
               : hr;
  });
}

// ISQLSyntax

HRESULT Workspace::QualifyColumnName(BSTR table, BSTR column, BSTR* qualified) {
  if (!qualified) return E_POINTER;
  *qualified = nullptr;
  return Guarded([&] {
    // Each part goes through IdentifierText by itself, so the dot stays a separator: table Roads
    // and column Width give the two identifiers joined as Roads.Width, before any quoting. Without
    // a table the column stands alone.
    std::u16string text = IdentifierText(TextOf(column));
    if (SysStringLen(table)) text = IdentifierText(TextOf(table)) + u"." + text;
    return GiveText(text, qualified);
  });
}

HRESULT Workspace::QualifyTableName(BSTR database, BSTR owner, BSTR table, BSTR* qualified) {
  if (!qualified) return E_POINTER;
  *qualified = nullptr;
  // Null and empty both have length 0 and pass; a database or owner that is given is refused
  // rather than dropped, since the name returned could not express it.
  if (SysStringLen(database) || SysStringLen(owner)) {
    return ReportError(E_INVALIDARG, u"A SQLite workspace has no other database and no owners");
  }
  return Guarded([&] { return GiveText(IdentifierText(TextOf(table)), qualified); });
}

// IWorkspaceEdit

HRESULT Workspace::StartEditing(VARIANT_BOOL) {
  return db_->Transaction().StartSession();
}

HRESULT Workspace::StopEditing(VARIANT_BOOL saveEdits) {
  // Compared with VARIANT_FALSE and not VARIANT_TRUE, so that a caller who passes 1 instead of -1
  // still saves.
  return db_->Transaction().StopSession(saveEdits != VARIANT_FALSE);
}

HRESULT Workspace::StartEditOperation() {
  return db_->Transaction().StartOperation();
}
HRESULT Workspace::StopEditOperation() {
  return db_->Transaction().StopOperation();
}
HRESULT Workspace::AbortEditOperation() {
  return db_->Transaction().AbortOperation();
}
HRESULT Workspace::UndoEditOperation() {
  return E_NOTIMPL;
}
HRESULT Workspace::RedoEditOperation() {
  return E_NOTIMPL;
}

HRESULT Workspace::IsBeingEdited(VARIANT_BOOL* beingEdited) {
  return GiveFlag(db_->Transaction().InSession(), beingEdited);
}

HRESULT Workspace::HasUndos(VARIANT_BOOL* hasUndos) {
  return GiveFlag(false, hasUndos);
}
HRESULT Workspace::HasRedos(VARIANT_BOOL* hasRedos) {
  return GiveFlag(false, hasRedos);
}
// Succeeds without effect, so that clients which switch undo on or off as routine can go on;
// HasUndos and HasRedos keep answering false.
HRESULT Workspace::EnableUndoRedo() {
  return S_OK;
}
HRESULT Workspace::DisableUndoRedo() {
  return S_OK;
}

HRESULT Workspace::HasEdits(VARIANT_BOOL* hasEdits) {
  return GiveFlag(db_->Transaction().HasEdits(), hasEdits);
}

// IWorkspaceSql

HRESULT Workspace::SelectRows(BSTR statement, VARIANT parameters, VARIANT* columnNames,
                              VARIANT* rows) {
  if (!columnNames || !rows) return E_POINTER;
  // VariantInit overwrites without freeing, as is right for out parameters: a caller must not pass
  // in a VARIANT that still owns something.
  VariantInit(columnNames);
  VariantInit(rows);
  return Guarded([&] {
    Statement prepared;
    HRESULT hr = db_->PrepareForCaller(TextOf(statement), CallerStatement::kReads, &prepared);
    if (SUCCEEDED(hr)) hr = BindParameters(prepared, parameters);
    std::shared_ptr<const RowLayout> layout;
    if (SUCCEEDED(hr)) hr = ResultLayout(db_, prepared, nullptr, &layout);
    if (FAILED(hr)) return hr;
    const size_t columns = layout->fields.size();
    std::vector<Variant> read;  // each a row, its values moved in
    hr = ReadRows(prepared, *layout, [&](VARIANT* values) {
      Variant row;
      const HRESULT made = MoveIntoArray(
          columns, [&](size_t i) { return &values[i]; }, row.GetAddress());
      if (SUCCEEDED(made)) read.push_back(std::move(row));
      return made;
    });
    Variant names, all;
    if (SUCCEEDED(hr)) hr = ColumnNamesArray(*layout, names.GetAddress());
    if (SUCCEEDED(hr)) {
      hr = MoveIntoArray(
          read.size(), [&](size_t i) { return read[i].GetAddress(); }, all.GetAddress());
    }
    if (FAILED(hr)) return hr;
    // Handed over only when both arrays are complete, so on failure the caller sees two empty
    // VARIANTs and never names without rows.
    names.Detach(columnNames);
    all.Detach(rows);
    return S_OK;
  });
}

// Like ExecuteSQL, with parameters and a count. Binding comes before the unit begins, so a
// parameter that is refused leaves no transaction behind. `changes` may be null, and stays 0
// unless the commit succeeds too.
HRESULT Workspace::Execute(BSTR statement, VARIANT parameters, LONG* changes) {
  if (changes) *changes = 0;
  return Guarded([&] {
    Statement prepared;
    HRESULT hr = db_->PrepareForCaller(TextOf(statement), CallerStatement::kAny, &prepared);
    if (SUCCEEDED(hr)) hr = BindParameters(prepared, parameters);
    Transactions::Unit unit(db_->Transaction());
    if (SUCCEEDED(hr)) hr = unit.Begin();
    if (SUCCEEDED(hr)) hr = prepared.Run();
    // sqlite3_changes answers for the connection and not for one statement, so it is read right
    // after the run, before anything else uses the connection.
    const int changed = sqlite3_changes(db_->Handle());
    if (SUCCEEDED(hr)) hr = unit.Commit();
    if (SUCCEEDED(hr) && changes) *changes = changed;
    return hr;
  });
}

// Streams the result to the sink instead of collecting it as SelectRows does. The sink gets the
// columns once, before the first row and even if no row follows; a failure from TakeColumns ends
// the call before anything is read.
HRESULT Workspace::ReadQuery(BSTR statement, IQueryRowSink* sink) {
  if (!sink) return E_POINTER;
  return Guarded([&] {
    Statement prepared;
    HRESULT hr = db_->PrepareForCaller(TextOf(statement), CallerStatement::kQuery, &prepared);
    std::shared_ptr<const RowLayout> layout;
    if (SUCCEEDED(hr)) hr = ResultLayout(db_, prepared, nullptr, &layout);
    if (FAILED(hr)) return hr;
    const auto columns = static_cast<ULONG>(layout->fields.size());
    // `names` owns the strings and `given` only points at them, so `names` has to live until
    // TakeColumns has returned.
    std::vector<BString> names;
    std::vector<BSTR> given;
    for (const FieldDefinition& field : layout->fields)
      given.push_back(names.emplace_back(field.name).Get());
    hr = sink->TakeColumns(columns, given.data());
    if (FAILED(hr)) return hr;
    return ReadRows(prepared, *layout,
                    [&](VARIANT* values) { return sink->TakeRow(columns, values); });
  });
}

// The token given here names the transaction for CommitTransaction, AbortTransaction and
// TakeThrownAwayReason.
HRESULT Workspace::BeginTransaction(ULONG* token) {
  return db_->Transaction().Begin(token);
}
HRESULT Workspace::CommitTransaction(ULONG token) {
  return db_->Transaction().Commit(token);
}
HRESULT Workspace::AbortTransaction(ULONG token) {
  return db_->Transaction().Abort(token);
}
HRESULT Workspace::get_RollbackCount(ULONGLONG* count) {
  if (!count) return E_POINTER;
  // Brings the levels up to date first, so that a transaction SQLite took back
  // by itself is counted before the next write notices it.
  db_->Transaction().InSession();
  *count = db_->Transaction().TransactionRollbackCount();
  return S_OK;
}
// Gives the reason recorded for a token once: the record is dropped with the answer, so a second
// call for the same token returns S_FALSE and a null text, as does a token with no record.
HRESULT Workspace::TakeThrownAwayReason(ULONG token, BSTR* reason) {
  if (!reason) return E_POINTER;
  *reason = nullptr;
  return Guarded([&] {
    const std::u16string* why = db_->Transaction().ThrownAwayReason(token);
    if (!why) return S_FALSE;
    // The text is made before the record goes, so that nothing is lost to a failure.
    BString text(*why);
    db_->Transaction().ForgetThrownAway(token);
    *reason = text.Detach();
    return S_OK;
  });
}

}  // namespace host::geodatabase
