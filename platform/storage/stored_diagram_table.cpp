/*
 * Serves one template of a schematic dataset: its row in the table of templates, its table of
 * stored diagrams and its table of builder rules. Simple reads and writes of the template's own
 * row go through record_, which also opens the two tables and reaches the dataset that hands
 * templates out. Diagrams are looked up by name with SQL, then by id through Diagram, which lists
 * what it makes in diagrams_ so that the same id gives the same object. Lookups inside the class
 * use S_FALSE for "no such row", and each public method decides whether its caller sees that as
 * success or as an error.
 */
#include "storage/stored_diagram_table.h"

#include "com/bstr.h"
#include "com/guarded.h"
#include "com/text.h"
#include "framework/create_instance.h"
#include "host/geodatabase/sql_text.h"
#include "interfaces/error_codes.h"
#include "interfaces/table_layouts.h"
#include "storage/class_rows.h"
#include "storage/ids.h"
#include "storage/report.h"
#include "storage/stored_builder_rule.h"
#include "storage/stored_class_entry.h"
#include "storage/stored_dataset.h"
#include "storage/stored_diagram.h"
#include "storage/stored_element_class.h"
#include "storage/stored_enumerator.h"
#include "storage/stored_values.h"
#include "storage/table_rows.h"

namespace storage {

using com::Guarded;
namespace cols = orvo::diagram_class_row;

namespace {

// The order of the two prefixes matters: HostTable opens the table at position 0 (diagrams) and
// RuleTable the one at position 1 (builder rules). Swapping them here without changing those two
// methods would read rules as diagrams.
const StoredClassKind kTemplateKind = {
    SystemTable::kDiagramClasses,
    {orvo::kDiagramTablePrefix, orvo::kBuilderRuleTablePrefix},
    orvo::class_entry_row::kDiagramClassId,
    cols::kDataSourceId,
    cols::kBlobs,
    u"The stored template was deleted",
};

}  // namespace

StoredDiagramTable::StoredDiagramTable(ComPtr<StoredDataset> dataset, LONG id,
                                       std::u16string creationName)
    : record_(kTemplateKind, std::move(dataset), id, std::move(creationName)) {}

// Takes this object out of the dataset's lookups before it is gone. After a successful Delete the
// same call has been made once already, so Forget must put up with an object it no longer lists.
StoredDiagramTable::~StoredDiagramTable() {
  record_.Dataset().Forget(this, record_.Id());
}

HRESULT StoredDiagramTable::CheckLive() const {
  return record_.CheckLive();
}

HRESULT StoredDiagramTable::HostTable(ComPtr<ITable>* table) {
  return record_.Table(0, table);
}

HRESULT StoredDiagramTable::RuleTable(ComPtr<ITable>* table) {
  return record_.Table(1, table);
}

// ---------------------------------------------------------------------------
// IDataset

HRESULT StoredDiagramTable::get_Name(BSTR* name) {
  return record_.GetName(name);
}

// Answers in step with Copy, which is not implemented, so a caller that asks first never gets as
// far as calling it.
HRESULT StoredDiagramTable::CanCopy(VARIANT_BOOL* canCopy) {
  if (!canCopy) return E_POINTER;
  *canCopy = VARIANT_FALSE;
  return S_OK;
}

HRESULT StoredDiagramTable::Copy(BSTR, IWorkspace*, IDataset**) {
  return E_NOTIMPL;
}

HRESULT StoredDiagramTable::CanDelete(VARIANT_BOOL* canDelete) {
  return record_.CanChange(canDelete);
}

HRESULT StoredDiagramTable::CanRename(VARIANT_BOOL* canRename) {
  return record_.CanChange(canRename);
}

HRESULT StoredDiagramTable::get_Workspace(IWorkspace** workspace) {
  return record_.GetWorkspace(workspace);
}

HRESULT StoredDiagramTable::Rename(BSTR name) {
  return record_.Rename(name);
}

HRESULT StoredDiagramTable::Delete() {
  const HRESULT hr = record_.Delete();
  // Whoever still holds this object keeps it, deleted; lookups no longer give it.
  if (SUCCEEDED(hr)) record_.Dataset().Forget(this, record_.Id());
  return hr;
}

// ---------------------------------------------------------------------------
// IGeoDataset, IGeoDatasetSchemaEdit: the spatial reference kept in the row

HRESULT StoredDiagramTable::get_SpatialReference(ISpatialReference** reference) {
  if (!reference) return E_POINTER;
  *reference = nullptr;
  // The row and its property set are read anew at each call, so a change made by
  // AlterSpatialReference or taken back by a rollback shows at once.
  ComPtr<IRow> row;
  ComPtr<IPropertySet> blobs;
  ComPtr<ISpatialReference> stored;
  HRESULT hr = record_.Row(&row);
  if (SUCCEEDED(hr)) hr = ReadPropertySet(row.Get(), cols::kBlobs, &blobs);
  if (SUCCEEDED(hr)) hr = ReadObjectProperty(blobs.Get(), orvo::kBlobSpatialReferenceKey, &stored);
  if (FAILED(hr)) return hr;
  *reference = stored.Detach();
  // Success does not promise an object: when the reads succeed but yield no spatial reference, the
  // caller gets S_OK and null.
  return S_OK;
}

HRESULT StoredDiagramTable::get_Extent(IEnvelope** extent) {
  if (!extent) return E_POINTER;
  *extent = nullptr;
  // The envelope below does not depend on the row, so without this check a deleted template would
  // still answer.
  HRESULT hr = CheckLive();
  if (FAILED(hr)) return hr;
  // Each call gives a new envelope with no coordinates set. The caller owns it and may change it
  // without touching the template.
  ComPtr<IEnvelope> empty;
  hr = QvCreateInstance(CLSID_Envelope, &empty, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) *extent = empty.Detach();
  return hr;
}

HRESULT StoredDiagramTable::get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) {
  return record_.CanChange(canAlter);
}

HRESULT StoredDiagramTable::AlterSpatialReference(ISpatialReference* reference) {
  return record_.PutBlobObject(orvo::kBlobSpatialReferenceKey, reference);
}

// ---------------------------------------------------------------------------
// IStoredDiagramTable

HRESULT StoredDiagramTable::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = record_.Id();
  return S_OK;
}

HRESULT StoredDiagramTable::get_Parent(IStoredDiagramTable** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  LONG parentId = 0;
  HRESULT hr = record_.ParentId(&parentId);
  // An id of 0 or less means that there is no parent, which is a normal answer: S_OK with null.
  // putref_Parent stores 0 for a null parent, and this line reads it back as none.
  if (FAILED(hr) || parentId <= 0) return FAILED(hr) ? hr : S_OK;
  ComPtr<StoredDiagramTable> found;
  hr = record_.Dataset().DiagramTable(parentId, &found);
  // A parent id whose template is not found ends as S_OK with null too, so callers cannot tell it
  // from a template without a parent. Only a real failure is passed on.
  if (hr == S_OK) *parent = found.Detach();
  return FAILED(hr) ? hr : S_OK;
}

// Stores only the parent's id, so the parent must belong to the same dataset. Null clears the link
// by storing 0.
HRESULT StoredDiagramTable::putref_Parent(IStoredDiagramTable* parent) {
  LONG parentId = 0;
  if (parent) {
    HRESULT hr = parent->get_ID(&parentId);
    ComPtr<StoredDiagramTable> own;
    if (SUCCEEDED(hr)) hr = record_.Dataset().DiagramTable(parentId, &own);
    if (FAILED(hr)) return hr;
    // The id alone proves nothing, because a template of another dataset can have the same number.
    // With id 5, for example, the dataset's own template 5 is fetched and must be the very object
    // passed in; otherwise the link would silently point at a different template.
    if (!own || !IsSameObject(own->Inner(), parent)) {
      return ReportError(E_INVALIDARG, u"The parent template is not one of the dataset's");
    }
  }
  return record_.PutParentId(parentId);
}

HRESULT StoredDiagramTable::putref_LayerTemplate(IUnknown* layerTemplate) {
  return record_.PutBlobObject(orvo::kBlobLayerTemplateKey, layerTemplate);
}

HRESULT StoredDiagramTable::put_AlwaysLoadDiagrams(VARIANT_BOOL alwaysLoad) {
  // The lambda sets just its own key in the property set it is given, so the other values kept
  // there are left as they were.
  return record_.UpdateBlobs([&](IPropertySet* blobs) {
    return WriteProperty(blobs, orvo::kBlobAlwaysLoadDiagramsKey,
                         Variant(alwaysLoad != VARIANT_FALSE).Get());
  });
}

HRESULT StoredDiagramTable::put_DefaultNodeClassName(BSTR name) {
  return record_.UpdateBlobs([&](IPropertySet* blobs) {
    return WriteProperty(blobs, orvo::kBlobDefaultNodeClassNameKey, Variant(com::View(name)).Get());
  });
}

// The CLSID has a column of its own while the properties go under a key of the property set. Both
// are handed over in one call; PutBuilder does the same with its own column and key.
HRESULT StoredDiagramTable::PutAlgorithm(IUID* clsid, IPropertySet* properties) {
  return record_.PutClsidAndBlob(cols::kAlgorithmClsid, clsid, orvo::kBlobAlgorithmKey, properties);
}

HRESULT StoredDiagramTable::PutQuery(LONG dataSourceId, IPropertySet* query) {
  return record_.PutQuery(dataSourceId, query);
}

HRESULT StoredDiagramTable::putref_AttributesPropertySet(IPropertySet* attributes) {
  return record_.PutBlobObject(orvo::kBlobAttributesKey, attributes);
}

HRESULT StoredDiagramTable::PutBuilder(IUID* clsid, IPropertySet* properties) {
  return record_.PutClsidAndBlob(cols::kBuilderClsid, clsid, orvo::kBlobBuilderKey, properties);
}

HRESULT StoredDiagramTable::get_DiagramTable(ITable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  ComPtr<ITable> host;
  const HRESULT hr = HostTable(&host);
  if (SUCCEEDED(hr)) *table = host.Detach();
  return hr;
}

// The link between a template and an element class is a class entry holding both ids, not a value
// in either row. ElementClasses later finds the classes through these entries, and Dissociate
// removes the entry by the same pair of ids.
HRESULT StoredDiagramTable::Associate(IStoredElementClass* elementClass) {
  HRESULT hr = CheckLive();
  LONG classId = -2;
  if (SUCCEEDED(hr)) hr = OwnElementClassId(record_.Dataset(), elementClass, &classId);
  if (FAILED(hr)) return hr;
  return AddClassEntry(record_.Dataset(), record_.Id(), classId);
}

HRESULT StoredDiagramTable::Dissociate(IStoredElementClass* elementClass) {
  HRESULT hr = CheckLive();
  LONG classId = -2;
  if (SUCCEEDED(hr)) hr = OwnElementClassId(record_.Dataset(), elementClass, &classId);
  if (FAILED(hr)) return hr;
  return RemoveClassEntry(record_.Dataset(), record_.Id(), classId);
}

// What the first two stored-diagram operations do belongs to parts not built here.
HRESULT StoredDiagramTable::StoredDiagramOperation1(IUnknown*, IUnknown*, IUnknown*) {
  return E_NOTIMPL;
}
HRESULT StoredDiagramTable::StoredDiagramOperation2(IUnknown*, IUnknown*) {
  return E_NOTIMPL;
}

HRESULT StoredDiagramTable::GetStoredDiagramByID(LONG id, IUnknown*, IUnknown** diagram) {
  if (!diagram) return E_POINTER;
  *diagram = nullptr;
  ComPtr<StoredDiagram> found;
  const HRESULT hr = Diagram(id, &found);
  // StoredDiagram inherits IUnknown through several interfaces, so the cast has to name one of
  // them. Detach passes the reference on to the caller. For an unknown id the method returns
  // S_FALSE with null, unlike GetStoredDiagramByName.
  if (hr == S_OK) *diagram = static_cast<IStoredDiagram*>(found.Detach());
  return hr;
}

HRESULT StoredDiagramTable::GetStoredDiagramByName(BSTR name, IUnknown*, IUnknown** diagram) {
  if (!diagram) return E_POINTER;
  *diagram = nullptr;
  return Guarded([&] {
    std::vector<LONG> ids;
    HRESULT hr = FindDiagramIds(com::View(name), &ids);
    // A name nobody uses is not an error here: the caller gets S_OK and null, and must test the
    // pointer.
    if (FAILED(hr) || ids.empty()) return FAILED(hr) ? hr : S_OK;
    ComPtr<StoredDiagram> found;
    // FindDiagramIds sorts by id, so if rows 7 and 12 both have the name, row 7 is given. If that
    // row is gone by now, S_FALSE becomes S_OK with null below.
    hr = Diagram(ids.front(), &found);
    if (hr == S_OK) *diagram = static_cast<IStoredDiagram*>(found.Detach());
    return FAILED(hr) ? hr : S_OK;
  });
}

// ---------------------------------------------------------------------------
// Stored diagrams

HRESULT StoredDiagramTable::Diagram(LONG id, ComPtr<StoredDiagram>* diagram) {
  diagram->Reset();
  // Comes before the look into diagrams_, so a deleted template gives no diagram, not even one it
  // has already handed out.
  HRESULT hr = CheckLive();
  if (FAILED(hr)) return hr;
  // A listed diagram is given again rather than made twice. This matters because a StoredDiagram
  // keeps values put but not yet stored and a count of open scopes, and two objects for one row
  // would each have their own.
  const auto held = diagrams_.find(id);
  if (held != diagrams_.end()) {
    *diagram = ComPtr<StoredDiagram>(held->second);
    return S_OK;
  }
  return Guarded([&] {
    ComPtr<ITable> table;
    ComPtr<IRow> row;
    HRESULT hr = HostTable(&table);
    if (SUCCEEDED(hr)) hr = FindRowById(table.Get(), id, &row);
    // Covers failures and S_FALSE alike: with no such row, no object is made and *diagram stays
    // null. Callers must therefore test for S_OK, not SUCCEEDED, before using the result.
    if (hr != S_OK) return hr;
    // The diagram keeps a reference to this template, so the template lives on while one of its
    // diagrams is held. It is listed only once it has been made, so a failure leaves no entry
    // behind.
    hr = com::MakeObject(diagram, ComPtr<StoredDiagramTable>(this), id);
    if (SUCCEEDED(hr)) diagrams_[id] = diagram->Get();
    return hr;
  });
}

// The pointer is compared as well as the id, so that a late call for an old object cannot remove
// the entry of a newer one listed under the same id.
void StoredDiagramTable::Forget(const StoredDiagram* diagram, LONG id) {
  const auto held = diagrams_.find(id);
  if (held != diagrams_.end() && held->second == diagram) diagrams_.erase(held);
}

// InsertDiagramRow writes this id into the diagram class column of a new row. The output is set
// first, so it has a known value even when the call fails.
HRESULT StoredDiagramTable::TemplateId(LONG* id) {
  *id = -2;
  return get_ObjectClassID(id);
}

// Goes from the template's class entries to the dataset's own StoredElementClass objects. Each
// entry gives an interface, the interface an id, and the id the object that the dataset hands out.
HRESULT StoredDiagramTable::ElementClasses(std::vector<ComPtr<StoredElementClass>>* classes) {
  classes->clear();
  std::vector<LONG> entries;
  HRESULT hr = FindClassEntries(record_.Dataset(), record_.Id(), -2, &entries);
  if (FAILED(hr)) return hr;
  for (LONG entryId : entries) {
    ComPtr<StoredClassEntry> entry;
    ComPtr<IStoredElementClass> stored;
    LONG classId = -2;
    ComPtr<StoredElementClass> elementClass;
    // Each step runs only after S_OK, so S_FALSE at one of them skips the rest and leaves the
    // entry out. A failure ends the whole walk, and *classes may then hold the part gathered so
    // far.
    hr = record_.Dataset().ClassEntry(entryId, &entry);
    if (hr == S_OK) hr = entry->get_StoredElementClass(stored.Put());
    if (hr == S_OK) hr = stored->get_ID(&classId);
    if (hr == S_OK) hr = record_.Dataset().ElementClass(classId, &elementClass);
    if (FAILED(hr)) return hr;
    // An entry whose element class is gone has no rows to give.
    if (hr == S_OK) classes->push_back(elementClass);
  }
  return S_OK;
}

// Gives the ids of the rows with this name in ascending order, and an empty list when there are
// none. CreateStoredDiagram uses it to refuse duplicates and GetStoredDiagramByName to pick a row.
HRESULT StoredDiagramTable::FindDiagramIds(std::u16string_view name, std::vector<LONG>* ids) {
  ComPtr<ITable> table;
  BString tableName;
  HRESULT hr = HostTable(&table);
  // The statement uses the name the opened table gives for itself, quoted as an identifier,
  // because an identifier cannot be bound as a parameter the way the diagram's name is.
  if (SUCCEEDED(hr)) hr = table.As<IDataset>()->get_Name(tableName.Put());
  if (FAILED(hr)) return hr;
  // The name is bound, never spliced into the statement.
  return SelectIds(record_.Dataset().Workspace()->Sql(),
                   u"SELECT \"ID\" FROM " + host::geodatabase::QuoteIdentifier(tableName.View()) +
                       u" WHERE \"NAME\" = ? ORDER BY \"ID\"",
                   {Variant(name)}, ids);
}

// Adds the row only. Names are not checked here, so the caller must have validated the name and
// made sure it is free.
HRESULT StoredDiagramTable::InsertDiagramRow(std::u16string_view name, LONG* id) {
  namespace diagram_cols = orvo::diagram_row;
  ComPtr<ITable> table;
  ComPtr<IRow> row;
  LONG templateId = -2;
  HRESULT hr = HostTable(&table);
  if (SUCCEEDED(hr)) hr = TemplateId(&templateId);
  if (SUCCEEDED(hr)) hr = table->CreateRow(row.Put());
  if (SUCCEEDED(hr)) hr = WriteText(row.Get(), diagram_cols::kName, name);
  if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), diagram_cols::kFolderId, 0);
  if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), diagram_cols::kDiagramClassId, templateId);
  // 0 leaves the new diagram writable; any other value would make it read-only from the start.
  if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), diagram_cols::kLockStatus, 0);
  if (SUCCEEDED(hr)) {
    // The same helper fills both pairs of columns, first creation and then last update, so a new
    // diagram already has an update time and user before its first change.
    hr = StampRow(row.Get(), diagram_cols::kCreationDate, diagram_cols::kCreator);
  }
  if (SUCCEEDED(hr)) hr = StampRow(row.Get(), diagram_cols::kLastUpdate, diagram_cols::kUpdatedBy);
  // Every column is set before this single Store, so an error in an earlier step returns without
  // storing a half-filled row. The id is asked for only afterwards.
  if (SUCCEEDED(hr)) hr = row->Store();
  if (SUCCEEDED(hr)) hr = row->get_OID(id);
  return hr;
}

// Checks the name, makes sure it is free in this template, inserts the row and then fetches the
// object through Diagram, so that the new diagram is listed like one found later.
HRESULT StoredDiagramTable::CreateStoredDiagram(BSTR name, IStoredDiagram** diagram) {
  if (!diagram) return E_POINTER;
  *diagram = nullptr;
  const std::u16string_view text = com::View(name);
  HRESULT hr = CheckLive();
  if (SUCCEEDED(hr)) hr = CheckClassName(text);
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    std::vector<LONG> ids;
    HRESULT hr = FindDiagramIds(text, &ids);
    if (FAILED(hr)) return hr;
    if (!ids.empty()) {
      return ReportError(SCH_E_NAME_ALREADY_USED, u"The template has a stored diagram named " +
                                                      std::u16string(text) + u" already");
    }
    LONG id = -2;
    ComPtr<StoredDiagram> made;
    hr = InsertDiagramRow(text, &id);
    if (SUCCEEDED(hr)) hr = Diagram(id, &made);
    // S_FALSE would pass the FAILED test below and hand the caller success with a null diagram. A
    // row just inserted has to be found, so its absence counts as a failure.
    if (hr == S_FALSE) hr = E_FAIL;
    if (FAILED(hr)) return hr;
    *diagram = made.Detach();
    return S_OK;
  });
}

HRESULT StoredDiagramTable::PutLockStatus(LONG diagramId, LONG status) {
  return Guarded([&] {
    ComPtr<StoredDiagram> diagram;
    HRESULT hr = Diagram(diagramId, &diagram);
    // S_FALSE is not a failure code, so without this branch the call below would go through a null
    // pointer. The caller named a diagram that does not exist, hence the invalid argument.
    if (hr == S_FALSE) {
      return ReportError(E_INVALIDARG, u"The template has no stored diagram " +
                                           com::Utf8ToUtf16(std::to_string(diagramId)));
    }
    return FAILED(hr) ? hr : diagram->PutLockStatus(status);
  });
}

// ---------------------------------------------------------------------------
// Builder rules and algorithm parameters

HRESULT StoredDiagramTable::get_StoredBuilderRules(IEnumStoredBuilderRule** rules) {
  if (!rules) return E_POINTER;
  *rules = nullptr;
  return Guarded([&] {
    ComPtr<ITable> table;
    HRESULT hr = RuleTable(&table);
    std::vector<ComPtr<IStoredBuilderRule>> items;
    if (SUCCEEDED(hr)) {
      // All rows are read before the enumerator is made, so it holds a fixed list that rules added
      // later do not join. Rules are not listed the way diagrams are: each call makes new objects,
      // each keeping a reference to this template.
      hr = ForEachRow(table.Get(), nullptr, [&](IRow* row) {
        LONG id = -2;
        HRESULT read = row->get_OID(&id);
        ComPtr<StoredBuilderRule> rule;
        if (SUCCEEDED(read)) read = com::MakeObject(&rule, ComPtr<StoredDiagramTable>(this), id);
        if (SUCCEEDED(read)) items.emplace_back(rule);
        // Reduces other success codes to S_OK, so the row loop sees either S_OK or a failure.
        return FAILED(read) ? read : S_OK;
      });
    }
    if (FAILED(hr)) return hr;
    return MakeStoredEnumerator(std::move(items), rules);
  });
}

// Stores a rule that is active, has order number 0 and is given no CLSID, then returns an object
// for it. The row exists in the file from here on, before the caller has set anything.
HRESULT StoredDiagramTable::CreateStoredBuilderRule(IStoredBuilderRule** rule) {
  namespace rule_cols = orvo::builder_rule_row;
  if (!rule) return E_POINTER;
  *rule = nullptr;
  return Guarded([&] {
    ComPtr<ITable> table;
    ComPtr<IRow> row;
    HRESULT hr = RuleTable(&table);
    if (SUCCEEDED(hr)) hr = table->CreateRow(row.Put());
    if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), rule_cols::kOrderNumber, 0);
    if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), rule_cols::kActive, 1);
    if (SUCCEEDED(hr)) hr = WriteRuleClsid(row.Get(), nullptr);
    if (SUCCEEDED(hr)) hr = row->Store();
    LONG id = -2;
    if (SUCCEEDED(hr)) hr = row->get_OID(&id);
    ComPtr<StoredBuilderRule> made;
    if (SUCCEEDED(hr)) hr = com::MakeObject(&made, ComPtr<StoredDiagramTable>(this), id);
    if (FAILED(hr)) return hr;
    *rule = made.Detach();
    return S_OK;
  });
}

HRESULT StoredDiagramTable::putref_AlgorithmParameters(IPropertySet* parameters) {
  return record_.PutBlobObject(orvo::kBlobAlgorithmParametersKey, parameters);
}

// ---------------------------------------------------------------------------
// The builder entry points of the template

namespace {

HRESULT NotBuilt(std::u16string_view operation) {
  return ReportError(E_NOTIMPL, std::u16string(operation) +
                                    u": building stored diagrams is not part of the storage "
                                    u"layer yet");
}

}  // namespace

// The two builder interfaces both have methods with these names, and the overloads differ only in
// their number of arguments; this one takes one IUnknown fewer than the other. The output is
// cleared when given, so a caller that ignores the error does not use a stale pointer.
HRESULT StoredDiagramTable::GenerateDiagram(BSTR, IUnknown*, IUnknown*, IUnknown*, IUnknown*,
                                            IUnknown** diagram) {
  if (diagram) *diagram = nullptr;
  return NotBuilt(u"ISchematicBuilder::GenerateDiagram");
}

HRESULT StoredDiagramTable::UpdateDiagram(IUnknown*, IUnknown*, IUnknown*, IUnknown*) {
  return NotBuilt(u"ISchematicBuilder::UpdateDiagram");
}

HRESULT StoredDiagramTable::GenerateDiagram(BSTR, IUnknown*, IUnknown*, IUnknown*, IUnknown*,
                                            IUnknown*, IUnknown** diagram) {
  if (diagram) *diagram = nullptr;
  return NotBuilt(u"IGPSchematicBuilder::GenerateDiagram");
}

HRESULT StoredDiagramTable::UpdateDiagram(IUnknown*, IUnknown*, IUnknown*, IUnknown*, IUnknown*) {
  return NotBuilt(u"IGPSchematicBuilder::UpdateDiagram");
}

}  // namespace storage
