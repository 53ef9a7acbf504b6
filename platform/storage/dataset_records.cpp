/*
 * Creates, finds, renames and drops schematic datasets, each of which is one row in a shared table
 * plus a set of tables whose names carry the row's ID. Creation makes the shared tables if needed,
 * checks the name, inserts the row to obtain the ID and only then creates the dataset's own
 * tables. Deletion goes the other way, from the class tables to the system tables to the row. Both
 * run inside a transaction that is committed as the last step. Lookups by name read all records
 * and compare them in memory.
 */
#include "storage/dataset_records.h"

#include <algorithm>

#include "com/guarded.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "interfaces/table_layouts.h"
#include "storage/ids.h"
#include "storage/report.h"
#include "storage/stored_values.h"
#include "storage/table_builder.h"
#include "storage/table_names.h"
#include "storage/table_rows.h"
#include "storage/transaction.h"

namespace storage {

using com::Guarded;
namespace cols = orvo::dataset_row;

namespace {

constexpr size_t kMaxDatasetNameLength = 128;

HRESULT ReadRecord(IRow* source, DatasetRecord* record) {
  BString name;
  HRESULT hr = source->get_OID(&record->id);
  if (SUCCEEDED(hr)) hr = ReadLong(source, cols::kMajor, &record->major);
  if (SUCCEEDED(hr)) hr = ReadLong(source, cols::kMinor, &record->minor);
  if (SUCCEEDED(hr)) hr = ReadLong(source, cols::kBugfix, &record->bugfix);
  if (SUCCEEDED(hr)) hr = ReadText(source, cols::kName, &name);
  if (FAILED(hr)) return hr;
  record->name = std::u16string(name.View());
  return S_OK;
}

// S_OK means the table was created by this call and *created is set; S_FALSE means it was there
// already and *created is untouched. Callers use the difference to decide whether to fill the
// table.
HRESULT CreateTableOnce(IFeatureWorkspace* workspace, const orvo::TableDescriptor& layout,
                        ComPtr<ITable>* created) {
  const HRESULT exists = TableExists(workspace, layout.nameTemplate);
  if (FAILED(exists)) return exists;
  if (exists == S_OK) return S_FALSE;
  return CreateLayoutTable(workspace, layout.nameTemplate, layout, nullptr, {}, created);
}

HRESULT WriteReleaseRow(ITable* table) {
  ComPtr<IRow> row;
  HRESULT hr = table->CreateRow(row.Put());
  if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), orvo::release_row::kMajor, kCurrentRelease);
  if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), orvo::release_row::kMinor, kCurrentMinorRelease);
  if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), orvo::release_row::kBugfix, kCurrentBugfixRelease);
  if (SUCCEEDED(hr)) hr = row->Store();
  return hr;
}

HRESULT CreateDatabaseTables(IFeatureWorkspace* workspace) {
  ComPtr<ITable> release;
  HRESULT hr = CreateTableOnce(workspace, orvo::kReleaseLayout, &release);
  // The release row is written only into a table made just now, so a database that already has one
  // keeps its recorded release and gets no second row.
  if (hr == S_OK) hr = WriteReleaseRow(release.Get());
  ComPtr<ITable> unused;
  if (SUCCEEDED(hr)) hr = CreateTableOnce(workspace, orvo::kUniqueIdLayout, &unused);
  if (SUCCEEDED(hr)) hr = CreateTableOnce(workspace, orvo::kDatasetLayout, &unused);
  // S_FALSE from a table that existed already is turned into S_OK, so callers see only success or
  // failure.
  return FAILED(hr) ? hr : S_OK;
}

bool IsPerDatasetLayout(const orvo::TableDescriptor& layout) {
  // The placeholder for the ID is what tells the two kinds of layout apart: a name template
  // without it belongs to the whole database and must not be created or dropped with a dataset.
  return std::u16string_view(layout.nameTemplate).find(u"%d") != std::u16string_view::npos;
}

HRESULT CreatePerDatasetTables(IFeatureWorkspace* workspace, LONG id) {
  // The layout list ends with a null pointer, which stops the loop.
  for (const orvo::TableDescriptor* const* layout = orvo::kSystemTableLayouts; *layout; ++layout) {
    if (!IsPerDatasetLayout(**layout)) continue;
    ComPtr<ITable> table;
    const HRESULT hr = CreateLayoutTable(workspace, FormatTableName((*layout)->nameTemplate, id),
                                         **layout, nullptr, {}, &table);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT InsertDatasetRow(IFeatureWorkspace* workspace, std::u16string_view name, LONG* id) {
  ComPtr<ITable> table;
  HRESULT hr = OpenNamedTable(workspace, orvo::kDatasetTableName, &table);
  ComPtr<IRow> created;
  if (SUCCEEDED(hr)) hr = table->CreateRow(created.Put());
  if (SUCCEEDED(hr)) hr = WriteLong(created.Get(), cols::kMajor, kCurrentRelease);
  if (SUCCEEDED(hr)) hr = WriteLong(created.Get(), cols::kMinor, kCurrentMinorRelease);
  if (SUCCEEDED(hr)) hr = WriteLong(created.Get(), cols::kBugfix, kCurrentBugfixRelease);
  if (SUCCEEDED(hr)) hr = WriteText(created.Get(), cols::kName, name);
  if (SUCCEEDED(hr)) hr = created->Store();
  // The ID is read after Store, once the row is in the table. It becomes the dataset's ID and goes
  // into the names of its tables.
  if (SUCCEEDED(hr)) hr = created->get_OID(id);
  return hr;
}

HRESULT ReportNameTaken(std::u16string_view name) {
  return ReportError(SCHSTG_E_DATASET_EXISTS,
                     u"A schematic dataset named " + std::u16string(name) + u" exists already");
}

// The tables of the templates or element classes listed in `classTable`: for
// each row, the two prefixes followed by its creation name.
HRESULT DropClassTables(IFeatureWorkspace* workspace, std::u16string_view classTable, LONG id,
                        LONG creationNameColumn, const OLECHAR* firstPrefix,
                        const OLECHAR* secondPrefix) {
  ComPtr<ITable> table;
  HRESULT hr = TableExists(workspace, classTable);
  // Without the list table there are no class tables to find, which counts as success.
  if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
  hr = OpenNamedTable(workspace, classTable, &table);
  if (FAILED(hr)) return hr;
  std::vector<std::u16string> names;
  // Names are collected first and the tables dropped after the scan, so no table is dropped while
  // rows are still being read.
  hr = ForEachRow(table.Get(), nullptr, [&](IRow* row) {
    BString creationName;
    HRESULT read = ReadText(row, creationNameColumn, &creationName);
    // A read that succeeds with a code other than S_OK adds no name, so that row leads to no drop.
    if (read == S_OK) names.emplace_back(creationName.View());
    return FAILED(read) ? read : S_OK;
  });
  for (const std::u16string& name : names) {
    if (SUCCEEDED(hr)) hr = DropNamedTable(workspace, FormatTableName(firstPrefix, id) + name);
    if (SUCCEEDED(hr)) hr = DropNamedTable(workspace, FormatTableName(secondPrefix, id) + name);
  }
  return FAILED(hr) ? hr : S_OK;
}

HRESULT DropDatasetTables(IFeatureWorkspace* workspace, LONG id) {
  // The class tables go first because their names can be found only through the creation names in
  // the two list tables. Those lists are per-dataset tables themselves and are dropped by the loop
  // below.
  HRESULT hr = DropClassTables(workspace, FormatTableName(orvo::kDiagramClassTableTemplate, id), id,
                               orvo::diagram_class_row::kCreationName, orvo::kDiagramTablePrefix,
                               orvo::kBuilderRuleTablePrefix);
  if (SUCCEEDED(hr)) {
    hr = DropClassTables(workspace, FormatTableName(orvo::kElementClassTableTemplate, id), id,
                         orvo::element_class_row::kCreationName, orvo::kElementTablePrefix,
                         orvo::kAssociationTablePrefix);
  }
  for (const orvo::TableDescriptor* const* layout = orvo::kSystemTableLayouts;
       SUCCEEDED(hr) && *layout; ++layout) {
    if (IsPerDatasetLayout(**layout)) {
      hr = DropNamedTable(workspace, FormatTableName((*layout)->nameTemplate, id));
    }
  }
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

HRESULT CheckDatasetName(std::u16string_view name) {
  if (!name.empty() && name.size() <= kMaxDatasetNameLength) return S_OK;
  // Length is counted in UTF-16 units: 128 pass and 129 fail, and a character stored as a
  // surrogate pair counts as two. Only this branch is guarded, since building the message
  // allocates memory.
  return Guarded([&] {
    return ReportError(SCHSTG_E_INVALID_NAME,
                       u"A schematic dataset name has 1 to 128 characters: \"" +
                           std::u16string(name) + u"\" cannot be stored");
  });
}

HRESULT ReadDatasetRecords(IFeatureWorkspace* workspace, std::vector<DatasetRecord>* records) {
  if (!workspace || !records) return E_POINTER;
  records->clear();
  return Guarded([&] {
    HRESULT hr = TableExists(workspace, orvo::kDatasetTableName);
    if (hr != S_OK) return hr;
    ComPtr<ITable> table;
    hr = OpenNamedTable(workspace, orvo::kDatasetTableName, &table);
    if (FAILED(hr)) return hr;
    hr = ForEachRow(table.Get(), nullptr, [&](IRow* row) {
      DatasetRecord record;
      const HRESULT read = ReadRecord(row, &record);
      if (SUCCEEDED(read)) records->push_back(std::move(record));
      return FAILED(read) ? read : S_OK;
    });
    // The scan asks for no order, so the ID order is made here. The sort also runs after a failed
    // scan, in which case the list holds the records read before the failure.
    std::sort(records->begin(), records->end(),
              [](const DatasetRecord& a, const DatasetRecord& b) { return a.id < b.id; });
    return hr;
  });
}

HRESULT FindDatasetRecord(IFeatureWorkspace* workspace, std::u16string_view name,
                          DatasetRecord* record) {
  if (!record) return E_POINTER;
  std::vector<DatasetRecord> records;
  const HRESULT hr = ReadDatasetRecords(workspace, &records);
  if (FAILED(hr)) return hr;
  for (DatasetRecord& candidate : records) {
    // Records come in ID order, so if several names differ only in letter case the lowest ID wins.
    // A missing dataset table leaves the list empty and ends in S_FALSE as well.
    if (com::EqualsNoCase(candidate.name, name)) {
      *record = std::move(candidate);
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT CreateDatasetRecord(IFeatureWorkspace* workspace, IWorkspaceSql* sql,
                            std::u16string_view name, DatasetRecord* record) {
  if (!workspace || !record) return E_POINTER;
  HRESULT hr = CheckDatasetName(name);
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    Transaction transaction(sql);
    HRESULT hr = transaction.Begin();
    // This comes before the name search and the insert because the insert opens the dataset table,
    // which a new database does not have yet.
    if (SUCCEEDED(hr)) hr = CreateDatabaseTables(workspace);
    DatasetRecord existing;
    if (SUCCEEDED(hr)) hr = FindDatasetRecord(workspace, name, &existing);
    // Only a match gives S_OK here. An earlier failure is still in hr and passes through the steps
    // below untouched, while S_FALSE means the name is free and lets them run.
    if (hr == S_OK) return ReportNameTaken(name);
    LONG id = -2;
    if (SUCCEEDED(hr)) hr = InsertDatasetRow(workspace, name, &id);
    if (SUCCEEDED(hr)) hr = CreatePerDatasetTables(workspace, id);
    if (SUCCEEDED(hr)) hr = transaction.Commit();
    // The caller's record is filled only after the commit, so it stays unchanged when a step
    // fails.
    if (FAILED(hr)) return hr;
    *record = DatasetRecord{id, kCurrentRelease, kCurrentMinorRelease, kCurrentBugfixRelease,
                            std::u16string(name)};
    return S_OK;
  });
}

HRESULT DeleteDatasetRecord(IFeatureWorkspace* workspace, IWorkspaceSql* sql, LONG id) {
  if (!workspace) return E_POINTER;
  return Guarded([&] {
    Transaction transaction(sql);
    HRESULT hr = transaction.Begin();
    if (SUCCEEDED(hr)) hr = DropDatasetTables(workspace, id);
    ComPtr<ITable> table;
    if (SUCCEEDED(hr)) hr = OpenNamedTable(workspace, orvo::kDatasetTableName, &table);
    ComPtr<IRow> row;
    // A missing row gives SCHSTG_E_DELETED and skips the commit, so the table drops above are not
    // committed either.
    if (SUCCEEDED(hr)) hr = GetRowById(table.Get(), id, SCHSTG_E_DELETED, &row);
    if (SUCCEEDED(hr)) hr = row->Delete();
    if (SUCCEEDED(hr)) hr = transaction.Commit();
    return hr;
  });
}

HRESULT RenameDatasetRecord(IFeatureWorkspace* workspace, LONG id, std::u16string_view name) {
  HRESULT hr = CheckDatasetName(name);
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    DatasetRecord existing;
    HRESULT hr = FindDatasetRecord(workspace, name, &existing);
    if (FAILED(hr)) return hr;
    // A match on the row itself is allowed, so dataset 4 can go from "Roads" to "ROADS". Only a
    // match with another ID is refused.
    if (hr == S_OK && existing.id != id) return ReportNameTaken(name);
    ComPtr<ITable> table;
    hr = OpenNamedTable(workspace, orvo::kDatasetTableName, &table);
    ComPtr<IRow> row;
    if (SUCCEEDED(hr)) hr = GetRowById(table.Get(), id, SCHSTG_E_DELETED, &row);
    // Changing the one row is enough, as the dataset's table names are built from its ID and not
    // from its name.
    if (SUCCEEDED(hr)) hr = WriteText(row.Get(), cols::kName, name);
    if (SUCCEEDED(hr)) hr = row->Store();
    return hr;
  });
}

}  // namespace storage
