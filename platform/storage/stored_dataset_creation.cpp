// The rows and tables the stored dataset creates: data sources, templates and
// element classes, and the names it proposes for them.
#include "com/bstr.h"
#include "com/guarded.h"
#include "com/text.h"
#include "interfaces/error_codes.h"
#include "interfaces/table_layouts.h"
#include "storage/ids.h"
#include "storage/report.h"
#include "storage/stored_data_source.h"
#include "storage/stored_dataset.h"
#include "storage/stored_diagram_table.h"
#include "storage/stored_element_class.h"
#include "storage/stored_values.h"
#include "storage/table_builder.h"
#include "storage/table_names.h"
#include "storage/transaction.h"

namespace storage {

using com::Guarded;

namespace {

// How many names ProposeTableName tries before it gives up.
constexpr int kMaxProposals = 1000;
// Compared with the size of a UTF-16 view, so it counts code units: a character outside the basic
// plane takes two of the 255.
constexpr size_t kMaxDataSourceNameLength = 255;

// A valid name returns before a message is built. The message needs string concatenation, which
// can throw, and is therefore put together inside Guarded.
HRESULT CheckCreationName(std::u16string_view name) {
  if (orvo::IsValidCreationName(name)) return S_OK;
  return Guarded([&] {
    return ReportError(SCHSTG_E_INVALID_NAME,
                       u"\"" + std::u16string(name) +
                           u"\" is not a valid table name: it must start with a letter or _, "
                           u"hold only letters, digits and _, and have at most 128 characters");
  });
}

// The fields of the set, the geometry fields apart from the others.
HRESULT SplitFields(IFields* fields, std::vector<ComPtr<IField>>* shapes,
                    std::vector<ComPtr<IField>>* others) {
  // No field set gives two empty lists. That suits a template, but CreateElementClassTable refuses
  // it, because it needs one shape field.
  if (!fields) return S_OK;
  LONG count = 0;
  HRESULT hr = fields->get_FieldCount(&count);
  // The loop ends at the first failure and may leave earlier fields in the lists, so callers must
  // go by the result and not by the lists.
  for (LONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
    ComPtr<IField> field;
    FieldType type = kFieldString;
    hr = fields->get_Field(i, field.Put());
    // A field set that reports success without a field is refused here, before get_Type would be
    // called through null.
    if (SUCCEEDED(hr) && !field) hr = E_INVALIDARG;
    if (SUCCEEDED(hr)) hr = field->get_Type(&type);
    // The order within each list follows the set: Shape, Name, Length becomes {Shape} and {Name,
    // Length}.
    if (SUCCEEDED(hr)) (type == kFieldGeometry ? shapes : others)->push_back(field);
  }
  return hr;
}

// The ID comes from the object class side of the table. A table without that interface fails with
// E_NOINTERFACE, and `id` stays as it was.
HRESULT ObjectClassIdOf(ITable* table, LONG* id) {
  ComPtr<IObjectClass> objectClass = ComPtr<ITable>(table).As<IObjectClass>();
  if (!objectClass) return E_NOINTERFACE;
  return objectClass->get_ObjectClassID(id);
}

// A new blob property set holding only the version of its form.
HRESULT NewBlobs(ComPtr<IPropertySet>* blobs) {
  HRESULT hr = NewPropertySet(blobs);
  if (SUCCEEDED(hr))
    hr = WriteProperty(blobs->Get(), orvo::kBlobVersionKey, Variant(orvo::kBlobVersion).Get());
  return hr;
}

}  // namespace

// Serves both class tables and opens no transaction of its own. The two table creators call it
// between Begin and Commit, so that the row and the tables it describes are made together.
HRESULT StoredDataset::InsertClassRow(SystemTable which, std::u16string_view name,
                                      LONG objectClassId, LONG elementType, LONG* id) {
  namespace cols = orvo::element_class_row;
  // The code below writes these four columns by the element class positions, whichever table is
  // open. If the two layouts drift apart, the build stops here instead of values landing in the
  // wrong columns of a template row.
  static_assert(cols::kObjectClassId == orvo::diagram_class_row::kObjectClassId &&
                cols::kCreationName == orvo::diagram_class_row::kCreationName &&
                cols::kName == orvo::diagram_class_row::kName &&
                cols::kParentId == orvo::diagram_class_row::kParentId);
  ComPtr<ITable> table;
  HRESULT hr = OpenSystemTable(which, &table);
  ComPtr<IRow> row;
  ComPtr<IPropertySet> blobs;
  if (SUCCEEDED(hr)) hr = table->CreateRow(row.Put());
  if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), cols::kObjectClassId, objectClassId);
  // Both name columns start with the same text. The creation name is also the suffix of the tables
  // the callers have just made.
  if (SUCCEEDED(hr)) hr = WriteText(row.Get(), cols::kCreationName, name);
  if (SUCCEEDED(hr)) hr = WriteText(row.Get(), cols::kName, name);
  if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), cols::kParentId, 0);
  // Only element class rows have this column written; the 0 that CreateDiagramClassTable passes as
  // the element type goes nowhere.
  if (SUCCEEDED(hr) && which == SystemTable::kElementClasses) {
    hr = WriteLong(row.Get(), cols::kElementType, elementType);
  }
  if (SUCCEEDED(hr)) hr = NewBlobs(&blobs);
  // The blob column is chosen by table, because the static_assert above does not promise the same
  // position for it.
  const LONG blobColumn =
      which == SystemTable::kElementClasses ? cols::kBlobs : orvo::diagram_class_row::kBlobs;
  if (SUCCEEDED(hr)) hr = WriteObject(row.Get(), blobColumn, blobs.Get());
  if (SUCCEEDED(hr)) hr = row->Store();
  // The ID is read after Store, and the callers use it to look up the object for the new row.
  if (SUCCEEDED(hr)) hr = row->get_OID(id);
  return hr;
}

// Writes a single row with one Store and, unlike the two table creators below, begins no
// transaction. The result comes from DataSource, the same finder GetStoredDataSource uses, so both
// ways lead through one place.
HRESULT StoredDataset::CreateDataSourceRow(BSTR name, IUID* clsid, IMemoryBlobStream* connection,
                                           IStoredDataSource** created) {
  namespace cols = orvo::data_source_row;
  if (!created) return E_POINTER;
  *created = nullptr;
  const std::u16string_view text = com::View(name);
  // Everything is refused before the table is opened. A name of 255 code units passes, one of 256
  // does not.
  if (text.empty() || text.size() > kMaxDataSourceNameLength || !clsid || !connection) {
    return ReportError(E_INVALIDARG,
                       u"A data source needs a name of 1 to 255 characters, a class identifier "
                       u"and a connection");
  }
  return Guarded([&] {
    // Checked before CreateRow, so that a name already in use ends the call with no row begun.
    HRESULT hr = CheckNameFree(SystemTable::kDataSources, text, -2, false);
    ComPtr<ITable> table;
    ComPtr<IRow> row;
    if (SUCCEEDED(hr)) hr = OpenSystemTable(SystemTable::kDataSources, &table);
    if (SUCCEEDED(hr)) hr = table->CreateRow(row.Put());
    if (SUCCEEDED(hr)) hr = WriteText(row.Get(), cols::kName, text);
    if (SUCCEEDED(hr)) hr = WriteUid(row.Get(), cols::kClsid, clsid);
    if (SUCCEEDED(hr)) hr = WriteObject(row.Get(), cols::kConnection, connection);
    if (SUCCEEDED(hr)) hr = row->Store();
    LONG id = -2;
    if (SUCCEEDED(hr)) hr = row->get_OID(&id);
    ComPtr<StoredDataSource> object;
    if (SUCCEEDED(hr)) hr = DataSource(id, &object);
    if (FAILED(hr)) return hr;
    *created = object.Detach();
    return S_OK;
  });
}

// Makes a template out of three things in one transaction: the diagram table, the builder rule
// table and the row in the template table. Both table names are a prefix followed by the creation
// name, so for "Roads" they differ only in the prefix. The failing step's code runs through `hr`
// to the end, and the steps after it are skipped.
HRESULT StoredDataset::CreateDiagramClassTable(BSTR name, IFields* fields, IUID*, IUID*, BSTR,
                                               IStoredDiagramTable** created) {
  if (!created) return E_POINTER;
  *created = nullptr;
  HRESULT hr = CheckCreationName(com::View(name));
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    const std::u16string_view creationName = com::View(name);
    std::vector<ComPtr<IField>> shapes;
    std::vector<ComPtr<IField>> attributes;
    HRESULT hr = SplitFields(fields, &shapes, &attributes);
    // Refused before Begin, so a wrong field set does not open a transaction.
    if (SUCCEEDED(hr) && !shapes.empty()) {
      hr = ReportError(E_INVALIDARG, u"The table of a template's diagrams has no shape field");
    }
    Transaction transaction(workspace_->Sql());
    if (SUCCEEDED(hr)) hr = transaction.Begin();
    // The name is checked inside the transaction, so the check and the creation that relies on it
    // belong to the same unit.
    if (SUCCEEDED(hr)) hr = CheckNameFree(SystemTable::kDiagramClasses, creationName, -2, true);
    ComPtr<ITable> diagrams;
    ComPtr<ITable> rules;
    const std::u16string suffix(creationName);
    if (SUCCEEDED(hr)) {
      // The caller's remaining fields are handed over with the fixed diagram layout, and the null
      // stands where an element table passes its shape field. The rule table below gets neither.
      hr = CreateLayoutTable(workspace_->Tables(), TableName(orvo::kDiagramTablePrefix) + suffix,
                             orvo::kDiagramLayout, nullptr, attributes, &diagrams);
    }
    if (SUCCEEDED(hr)) {
      hr =
          CreateLayoutTable(workspace_->Tables(), TableName(orvo::kBuilderRuleTablePrefix) + suffix,
                            orvo::kBuilderRuleLayout, nullptr, {}, &rules);
    }
    LONG objectClassId = 0;
    LONG id = -2;
    // The row records the object class of the diagram table, not that of the rule table.
    if (SUCCEEDED(hr)) hr = ObjectClassIdOf(diagrams.Get(), &objectClassId);
    if (SUCCEEDED(hr)) {
      hr = InsertClassRow(SystemTable::kDiagramClasses, creationName, objectClassId, 0, &id);
    }
    // The object is looked up only after the commit has succeeded, so none is handed out for a row
    // that a failed commit did not keep.
    if (SUCCEEDED(hr)) hr = transaction.Commit();
    ComPtr<StoredDiagramTable> object;
    if (SUCCEEDED(hr)) hr = DiagramTable(id, &object);
    if (FAILED(hr)) return hr;
    *created = object.Detach();
    return S_OK;
  });
}

// Follows the steps of CreateDiagramClassTable, with an element table and an association table in
// place of the other two. The differences are the layout, which depends on the element type, and
// the shape field, which is required here and forbidden there.
HRESULT StoredDataset::CreateElementClassTable(BSTR name, LONG elementType, IFields* fields, IUID*,
                                               IUID*, BSTR, IStoredElementClass** created) {
  if (!created) return E_POINTER;
  *created = nullptr;
  HRESULT hr = CheckCreationName(com::View(name));
  if (FAILED(hr)) return hr;
  // Looked up before the fields are read or a transaction begins, so an element type without a
  // layout is refused with nothing changed.
  const orvo::TableDescriptor* layout = orvo::ElementTableLayout(elementType);
  if (!layout) return ReportError(E_INVALIDARG, u"The element type has no table layout");
  return Guarded([&] {
    const std::u16string_view creationName = com::View(name);
    std::vector<ComPtr<IField>> shapes;
    std::vector<ComPtr<IField>> attributes;
    HRESULT hr = SplitFields(fields, &shapes, &attributes);
    // A null field set fails here too, with zero shapes. The call of shapes.front() below depends
    // on this check, since an empty vector has no front.
    if (SUCCEEDED(hr) && shapes.size() != 1) {
      hr = ReportError(E_INVALIDARG, u"An element table needs exactly one shape field");
    }
    Transaction transaction(workspace_->Sql());
    if (SUCCEEDED(hr)) hr = transaction.Begin();
    if (SUCCEEDED(hr)) hr = CheckNameFree(SystemTable::kElementClasses, creationName, -2, true);
    ComPtr<ITable> elements;
    ComPtr<ITable> associations;
    const std::u16string suffix(creationName);
    if (SUCCEEDED(hr)) {
      // Reached only while `hr` is a success, which guarantees one element in `shapes`.
      hr = CreateLayoutTable(workspace_->Tables(), TableName(orvo::kElementTablePrefix) + suffix,
                             *layout, shapes.front().Get(), attributes, &elements);
    }
    if (SUCCEEDED(hr)) {
      hr =
          CreateLayoutTable(workspace_->Tables(), TableName(orvo::kAssociationTablePrefix) + suffix,
                            orvo::kAssociationLayout, nullptr, {}, &associations);
    }
    LONG objectClassId = 0;
    LONG id = -2;
    if (SUCCEEDED(hr)) hr = ObjectClassIdOf(elements.Get(), &objectClassId);
    if (SUCCEEDED(hr)) {
      hr = InsertClassRow(SystemTable::kElementClasses, creationName, objectClassId, elementType,
                          &id);
    }
    if (SUCCEEDED(hr)) hr = transaction.Commit();
    ComPtr<StoredElementClass> object;
    if (SUCCEEDED(hr)) hr = ElementClass(id, &object);
    if (FAILED(hr)) return hr;
    *created = object.Detach();
    return S_OK;
  });
}

// Answers S_OK for a free name, S_FALSE for one in use, and a failure code when that could not be
// found out. A name is free when neither of the two tables it would lead to exists and
// CheckNameFree accepts it for the class table.
HRESULT StoredDataset::IsCreationNameFree(bool elementTable, std::u16string_view name) {
  const OLECHAR* first = elementTable ? orvo::kElementTablePrefix : orvo::kDiagramTablePrefix;
  const OLECHAR* second =
      elementTable ? orvo::kAssociationTablePrefix : orvo::kBuilderRuleTablePrefix;
  const std::u16string suffix(name);
  // Both tables are looked for because creation makes both: a single one already present is enough
  // to block the name.
  for (const OLECHAR* prefix : {first, second}) {
    const HRESULT exists = TableExists(workspace_->Tables(), TableName(prefix) + suffix);
    // S_FALSE from TableExists means no such table, so the search goes on. Note the reversal: a
    // table that exists turns into S_FALSE, "not free".
    if (exists != S_FALSE) return FAILED(exists) ? exists : S_FALSE;
  }
  KeptErrorInfo kept;
  const HRESULT free = CheckNameFree(
      elementTable ? SystemTable::kElementClasses : SystemTable::kDiagramClasses, name, -2, true);
  if (SUCCEEDED(free)) return S_OK;
  // For CheckNameFree a name in use is an error, here it is an ordinary answer. There are two
  // codes, one for each class table.
  if (free == SCH_E_DIAGRAMCLASS_EXISTS || free == SCH_E_ELEMENTCLASS_EXISTS) return S_FALSE;
  // Reached only by failures other than a name in use; the free and the taken answers leave `kept`
  // in force.
  kept.Dismiss();
  return free;
}

// Tries the name with _1, _2 and so on up to _1000 and returns the first that is free, so "Roads"
// gives "Roads_1" at best and never "Roads" itself. Nothing is reserved: the name can be taken
// before the caller creates a table with it.
HRESULT StoredDataset::ProposeTableName(BSTR name, VARIANT_BOOL elementTable, BSTR* proposal) {
  if (!proposal) return E_POINTER;
  return Guarded([&] {
    // The caller may pass one BSTR as both the name and the proposal: the name
    // is read before the proposal is freed.
    const std::u16string base(com::View(name));
    // The old string is released, so *proposal must be null or a valid BSTR on entry, never an
    // uninitialised pointer. From here on a failure leaves it null.
    SysFreeString(*proposal);
    *proposal = nullptr;
    HRESULT hr = CheckLive();
    // A valid base makes valid candidates: each keeps the beginning of the base and adds only an
    // underscore and digits.
    if (SUCCEEDED(hr)) hr = CheckCreationName(base);
    if (FAILED(hr)) return hr;
    for (int n = 1; n <= kMaxProposals; ++n) {
      const std::u16string suffix = u"_" + com::Utf8ToUtf16(std::to_string(n));
      // The base is shortened, not the number, so candidates stay distinct. With a limit of 128, a
      // base of 128 characters and n = 10, the suffix "_10" takes 3, `kept` is 125 and the
      // candidate is again 128 long.
      const size_t kept =
          std::min(base.size(), static_cast<size_t>(orvo::kMaxCreationNameLength) - suffix.size());
      const std::u16string candidate = base.substr(0, kept) + suffix;
      const HRESULT free = IsCreationNameFree(elementTable != VARIANT_FALSE, candidate);
      // An error ends the search at once; only S_FALSE, a name in use, moves on to the next
      // number.
      if (FAILED(free)) return free;
      if (free == S_OK) {
        *proposal = SysAllocStringLen(candidate.data(), static_cast<UINT>(candidate.size()));
        return *proposal ? S_OK : E_OUTOFMEMORY;
      }
    }
    return ReportError(E_FAIL, u"No free table name derives from " + base);
  });
}

}  // namespace storage
