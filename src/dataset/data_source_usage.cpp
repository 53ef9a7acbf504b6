// How far a data source is in use: whether stored element or association rows
// carry its ID, whether anything refers to it at all, and which stored
// diagrams hold rows that came from it. None of these tests the deleted flag.
#include <cstdint>
#include <map>
#include <unordered_set>

#include "com/format.h"
#include "com/text.h"
#include "dataset/dataset_helpers.h"
#include "dataset/schematic_data_source.h"
#include "dataset/schematic_dataset.h"
#include "dataset/stored_row_search.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geodatabase/workspace_interfaces.h"

namespace orvo {
namespace {

// Fetches one row at most, since the existence of a row is the whole answer. A fetch that fails
// reads as "no row", the same as an exhausted cursor.
bool NextRowFound(ICursor* cursor) {
  ComPtr<IRow> row;
  return cursor->NextRow(row.Put()) == S_OK && row;
}

// Whether `dataSource` goes by `name`, without regard to letter case.
bool IsNamed(ISchematicDataSource* dataSource, std::u16string_view name) {
  BString other;
  // A data source that cannot give its name matches nothing.
  return SUCCEEDED(dataSource->get_Name(other.Put())) && com::EqualsNoCase(other.View(), name);
}

}  // namespace

// The answer is set to false before anything can fail, and FindStoredRow writes it again only on a
// hit. Without a dataset or its storage the call fails instead of answering "not used".
HRESULT SchematicDataSource::IsUsed(VARIANT_BOOL* used) {
  if (!used) return E_POINTER;
  *used = VARIANT_FALSE;
  ISchematicDBDataset* storage = dataset_ ? dataset_->Storage() : nullptr;
  if (!storage) return E_FAIL;
  return Guarded([&] { return FindStoredRow(storage, used); });
}

// One filter serves every table: for a UsageId() of 7 its clause is the data source column
// followed by " = 7". The search goes through the stored element classes and stops at the first
// row found. `found` is written only on a hit, so the caller must have set it to false.
HRESULT SchematicDataSource::FindStoredRow(ISchematicDBDataset* storage, VARIANT_BOOL* found) {
  ComPtr<IQueryFilter> filter;
  HRESULT hr = NewQueryFilter(kDataSourceIdColumn,
                              com::FormatW(u"%s = %d", kDataSourceIdColumn, UsageId()), &filter);
  if (FAILED(hr)) return hr;
  ComPtr<IEnumStoredElementClass> classes;
  hr = StoredElementClassesOf(storage, &classes);
  // E_UNEXPECTED from the listing is passed on as E_FAIL; other failure codes go through
  // unchanged.
  if (FAILED(hr)) return hr == E_UNEXPECTED ? E_FAIL : hr;
  ComPtr<IStoredElementClass> storedClass;
  while (classes->Next(storedClass.Put()) == S_OK) {
    // A success without a class ends the search as an error, because "not found" would then rest
    // on an incomplete listing.
    if (!storedClass) return E_UNEXPECTED;
    // False asks StoredTableOf for the element table, true for the association table of the same
    // class.
    for (bool association : {false, true}) {
      ComPtr<ITable> table;
      ComPtr<ICursor> cursor;
      hr = StoredTableOf(storedClass.Get(), association, &table);
      if (SUCCEEDED(hr)) hr = SearchKeepingErrorInfo(table.Get(), filter.Get(), &cursor);
      // One table that cannot be searched fails the whole call: the rows in it might be the ones
      // that use the data source.
      if (FAILED(hr)) return hr;
      if (NextRowFound(cursor.Get())) {
        *found = VARIANT_TRUE;
        return S_OK;
      }
    }
  }
  return S_OK;
}

// Starts from "unreferenced" and takes it back for the built-in data source, for a matching name,
// or for a stored row, in that order. The value counts only when the call succeeds, as a failure
// further down leaves the initial true in place.
HRESULT SchematicDataSource::IsUnreferenced(VARIANT_BOOL* unreferenced) {
  if (!unreferenced) return E_POINTER;
  *unreferenced = VARIANT_TRUE;
  if (IsBuiltIn()) {
    *unreferenced = VARIANT_FALSE;
    return S_OK;
  }
  if (!dataset_) return E_FAIL;
  return Guarded([&] {
    const std::u16string_view name = name_.View();
    // The walk hands each named data source to the callback, which compares names without regard
    // to case. S_FALSE is read as "a match was found", so the tables need no search then.
    HRESULT hr = ForEachNamedDataSource(
        *dataset_, [&](ISchematicDataSource* named) { return IsNamed(named, name); });
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) {
      *unreferenced = VARIANT_FALSE;
      return S_OK;
    }
    VARIANT_BOOL used = VARIANT_FALSE;
    // Reached only when no name matched. IsUsed needs the storage, so its failure becomes the
    // failure of this method too.
    hr = IsUsed(&used);
    if (FAILED(hr)) return hr;
    if (used) *unreferenced = VARIANT_FALSE;
    return S_OK;
  });
}

// One collection object is held through two interfaces: the edit interface to fill it here, the
// enumerator for the caller. As it is handed out before it is filled, a failing CollectDiagrams
// still leaves the caller with a collection to release, holding the diagrams added up to then.
HRESULT SchematicDataSource::get_Diagrams(IUnknown** diagrams) {
  if (!diagrams) return E_POINTER;
  *diagrams = nullptr;
  ComPtr<IDiagramCollectionEdit> collection;
  ComPtr<IEnumDiagram> handedOut;
  if (FAILED(QvCreateInstance(CLSID_DiagramCollection, &collection)) || !collection ||
      FAILED(QueryInterfaceAs(collection.Get(), &handedOut)) || !handedOut) {
    return E_FAIL;
  }
  // The caller holds the collection from here on, whatever follows.
  *diagrams = handedOut.Detach();
  // A negative ID answers with the empty collection and success, before the storage is even asked
  // for.
  if (UsageId() < 0) return S_OK;
  ISchematicDBDataset* storage = dataset_ ? dataset_->Storage() : nullptr;
  if (!storage) return E_FAIL;
  return Guarded([&] { return CollectDiagrams(storage, collection.Get()); });
}

namespace {

// The query of the association rows of one stored element class that came
// from a data source, joined to their element rows for the diagram's two IDs.
struct AssociationQuery {
  // CollectDiagrams fills both members from one workspace and checks them; the methods below use
  // them without a test of their own.
  ComPtr<ISQLSyntax> syntax;
  ComPtr<IFeatureWorkspace> workspace;

  // `qualified` is written only on success, which lets Evaluate chain its calls and hand back the
  // first failure.
  HRESULT Qualify(const BString& table, const OLECHAR* column, std::u16string* qualified) const {
    BString name(column), text;
    const HRESULT hr = syntax->QualifyColumnName(table.Get(), name.Get(), text.Put());
    if (SUCCEEDED(hr)) *qualified = std::u16string(text.View());
    return hr;
  }
  HRESULT QualifyTable(const BString& table, std::u16string* qualified) const {
    BString none(u""), text;
    const HRESULT hr = syntax->QualifyTableName(none.Get(), none.Get(), table.Get(), text.Put());
    if (SUCCEEDED(hr)) *qualified = std::u16string(text.View());
    return hr;
  }

  // The cursor over the pairs, and the qualified names of its two fields.
  HRESULT Evaluate(ITable* elements, ITable* associations, LONG id, ComPtr<ICursor>* cursor,
                   std::u16string* diagramField, std::u16string* templateField) const {
    // For tables E and A and ID 7 the result is in effect SELECT DISTINCT
    // E.DIAGRAMOBJECTID,E.DIAGRAMCLASSID FROM E,A WHERE E.ID=A.SCHEMATICID plus a test that A's
    // data source column is 7. The exact spelling of the names is the workspace's. The join is
    // needed because the diagram IDs are read from the element row.
    BString elementName, associationName;
    HRESULT hr = NameOf(elements, &elementName);
    if (SUCCEEDED(hr)) hr = NameOf(associations, &associationName);
    std::u16string elementTable, associationTable, elementId, schematicId, dataSourceId;
    // Raw table names go into the SQL only as the workspace quotes them.
    if (SUCCEEDED(hr)) hr = QualifyTable(elementName, &elementTable);
    if (SUCCEEDED(hr)) hr = QualifyTable(associationName, &associationTable);
    // These two names go back to the caller as well, since the collector looks the fields up in
    // the cursor by the same qualified text the query selected.
    if (SUCCEEDED(hr)) hr = Qualify(elementName, u"DIAGRAMOBJECTID", diagramField);
    if (SUCCEEDED(hr)) hr = Qualify(elementName, u"DIAGRAMCLASSID", templateField);
    if (SUCCEEDED(hr)) hr = Qualify(elementName, u"ID", &elementId);
    if (SUCCEEDED(hr)) hr = Qualify(associationName, u"SCHEMATICID", &schematicId);
    if (SUCCEEDED(hr)) hr = Qualify(associationName, kDataSourceIdColumn, &dataSourceId);
    ComPtr<IQueryDef> query;
    if (SUCCEEDED(hr)) hr = workspace->CreateQueryDef(query.Put());
    if (FAILED(hr)) return hr;
    if (!query) return E_FAIL;
    ComPtr<IQueryDefPrefix> prefix = query.As<IQueryDefPrefix>();
    BString distinct(u"DISTINCT");
    // The prefix only cuts down repeated rows. Without the prefix interface the query still runs,
    // and the collector drops the duplicates.
    if (prefix) prefix->put_PrefixClause(distinct.Get());
    BString tables(elementTable + u"," + associationTable);
    BString fields(*diagramField + u"," + *templateField);
    BString where(com::FormatW(u"%s=%s AND %s=%d", elementId.c_str(), schematicId.c_str(),
                               dataSourceId.c_str(), id));
    hr = query->put_Tables(tables.Get());
    if (SUCCEEDED(hr)) hr = query->put_SubFields(fields.Get());
    if (SUCCEEDED(hr)) hr = query->put_WhereClause(where.Get());
    if (FAILED(hr)) return hr;
    return EvaluateKeepingErrorInfo(query.Get(), cursor);
  }

  // The table's name is reached through its IDataset; a table without that interface ends the
  // query with E_FAIL.
  static HRESULT NameOf(ITable* table, BString* name) {
    ComPtr<IDataset> dataset;
    if (FAILED(QueryInterfaceAs(table, &dataset)) || !dataset) return E_FAIL;
    return dataset->get_Name(name->Put());
  }
};

// The stored diagrams found so far and the diagram tables by the ID element
// rows keep of their template, the object-class ID of its diagram table.
class DiagramCollector {
 public:
  // Both pointers are held without a reference, so the container and the collection must outlive
  // the collector. CollectDiagrams and its caller hold them for the whole run.
  DiagramCollector(ISchematicDBDiagramClassContainer* tables, IDiagramCollectionEdit* collection)
      : tables_(tables), collection_(collection) {}

  // Reads the (diagram ID, template ID) pairs of a cursor.
  HRESULT Read(ICursor* cursor, std::u16string_view diagramField,
               std::u16string_view templateField) {
    LONG diagramAt = -1, templateAt = -1;
    BString diagramName(diagramField), templateName(templateField);
    // The field positions are looked up once per cursor, before the first row is read.
    HRESULT hr = cursor->FindField(diagramName.Get(), &diagramAt);
    if (SUCCEEDED(hr)) hr = cursor->FindField(templateName.Get(), &templateAt);
    if (FAILED(hr)) return hr;
    ComPtr<IRow> row;
    while (cursor->NextRow(row.Put()) == S_OK && row) {
      Variant diagramId, templateId;
      row->get_Value(diagramAt, diagramId.Put());
      row->get_Value(templateAt, templateId.Put());
      // A pair with a null or any other value that is not a 32-bit integer names no diagram and is
      // passed over.
      if (diagramId.Get().vt != VT_I4 || templateId.Get().vt != VT_I4) continue;
      hr = Take(diagramId.Get().lVal, templateId.Get().lVal);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

 private:
  HRESULT Take(LONG diagramId, LONG templateId) {
    // The template ID fills the upper 32 bits and the diagram ID the lower: template 5 and diagram
    // 12 give 0x000000050000000C. The casts to uint32_t keep a negative diagram ID from spreading
    // its sign over the template half.
    const uint64_t pair =
        (uint64_t{static_cast<uint32_t>(templateId)} << 32) | static_cast<uint32_t>(diagramId);
    // Runs of equal rows are dropped here without a set lookup. The flag is needed because 0, the
    // initial value of previous_, is also a possible pair.
    if (hasPrevious_ && pair == previous_) return S_OK;
    hasPrevious_ = true;
    previous_ = pair;
    // The pair is noted before its diagram is looked up, so a lookup that fails is not tried again
    // for later rows.
    if (!handled_.insert(pair).second) return S_OK;
    ComPtr<IStoredDiagramTable> table = TableOf(templateId);
    ComPtr<IUnknown> diagram;
    // A template without a known table, or a diagram the table does not give, is left out without
    // failing the collection.
    if (table && SUCCEEDED(table->GetStoredDiagramByID(diagramId, nullptr, diagram.Put())) &&
        diagram) {
      collection_->Add(diagram.Get());
    }
    return S_OK;
  }

  ComPtr<IStoredDiagramTable> TableOf(LONG templateId) {
    // The diagram tables are listed on the first pair that needs them; a data source without
    // matching rows never causes the listing.
    if (!listed_) List();
    const auto found = byObjectClass_.find(templateId);
    return found == byObjectClass_.end() ? ComPtr<IStoredDiagramTable>() : found->second;
  }
  void List() {
    // Set before the work, so a listing that fails is not repeated: the map then stays empty and
    // every lookup answers null.
    listed_ = true;
    ComPtr<IEnumStoredDiagramTable> tables;
    if (FAILED(tables_->get_StoredDiagramTables(tables.Put())) || !tables) return;
    tables->Reset();
    ComPtr<IStoredDiagramTable> table;
    while (tables->Next(table.Put()) == S_OK && table) {
      ComPtr<ITable> diagrams;
      ComPtr<IObjectClass> objectClass;
      LONG id = -1;
      if (SUCCEEDED(table->get_DiagramTable(diagrams.Put())) && diagrams &&
          SUCCEEDED(QueryInterfaceAs(diagrams.Get(), &objectClass)) && objectClass &&
          SUCCEEDED(objectClass->get_ObjectClassID(&id))) {
        // If two tables report the same ID, emplace keeps the first one.
        byObjectClass_.emplace(id, table);
      }
    }
  }

  ISchematicDBDiagramClassContainer* tables_;
  IDiagramCollectionEdit* collection_;
  std::unordered_set<uint64_t> handled_;
  bool hasPrevious_ = false;
  uint64_t previous_ = 0;
  bool listed_ = false;
  std::map<LONG, ComPtr<IStoredDiagramTable>> byObjectClass_;
};

}  // namespace

// Each stored element class contributes two cursors, its element rows and its association rows,
// and both feed one collector. Diagrams go straight into the caller's collection, so those of
// earlier classes stay there when a later class fails.
HRESULT SchematicDataSource::CollectDiagrams(ISchematicDBDataset* storage,
                                             IDiagramCollectionEdit* diagrams) {
  const LONG id = UsageId();
  ComPtr<IDataset> stored;
  ComPtr<IWorkspace> workspace;
  if (FAILED(QueryInterfaceAs(storage, &stored)) || !stored ||
      FAILED(stored->get_Workspace(workspace.Put())) || !workspace) {
    return E_FAIL;
  }
  AssociationQuery associations;
  if (FAILED(QueryInterfaceAs(workspace.Get(), &associations.syntax)) || !associations.syntax ||
      FAILED(QueryInterfaceAs(workspace.Get(), &associations.workspace)) ||
      !associations.workspace) {
    return E_FAIL;
  }
  // The element search reads a single table, so plain field names do. The joined query yields
  // qualified names instead, which is why Read is told the names for each cursor.
  const std::u16string diagramField = u"DIAGRAMOBJECTID", templateField = u"DIAGRAMCLASSID";
  ComPtr<IQueryFilter> filter;
  HRESULT hr = NewQueryFilter(diagramField + u"," + templateField,
                              com::FormatW(u"%s=%d", kDataSourceIdColumn, id), &filter);
  if (FAILED(hr)) return hr;
  ComPtr<IQueryFilterPrefix> prefix = filter.As<IQueryFilterPrefix>();
  BString distinct(u"DISTINCT");
  if (prefix) prefix->put_PrefixClause(distinct.Get());
  ComPtr<IEnumStoredElementClass> classes;
  hr = StoredElementClassesOf(storage, &classes);
  if (FAILED(hr)) return hr == E_UNEXPECTED ? E_FAIL : hr;
  ComPtr<ISchematicDBDiagramClassContainer> tables;
  if (FAILED(QueryInterfaceAs(storage, &tables)) || !tables) return E_FAIL;
  // One collector spans all classes, so a diagram reached through several classes, or through both
  // kinds of rows, is added once.
  DiagramCollector collector(tables.Get(), diagrams);
  ComPtr<IStoredElementClass> storedClass;
  while (classes->Next(storedClass.Put()) == S_OK) {
    if (!storedClass) return E_UNEXPECTED;
    ComPtr<ITable> elements, links;
    ComPtr<ICursor> elementRows, associationRows;
    std::u16string diagramColumn, templateColumn;
    hr = StoredTableOf(storedClass.Get(), false, &elements);
    if (SUCCEEDED(hr)) hr = SearchKeepingErrorInfo(elements.Get(), filter.Get(), &elementRows);
    if (SUCCEEDED(hr)) hr = StoredTableOf(storedClass.Get(), true, &links);
    // Both queries are opened before either is read: a class whose association query fails adds
    // none of its diagrams.
    if (SUCCEEDED(hr)) {
      hr = associations.Evaluate(elements.Get(), links.Get(), id, &associationRows, &diagramColumn,
                                 &templateColumn);
    }
    if (SUCCEEDED(hr)) hr = collector.Read(elementRows.Get(), diagramField, templateField);
    if (SUCCEEDED(hr)) hr = collector.Read(associationRows.Get(), diagramColumn, templateColumn);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace orvo
