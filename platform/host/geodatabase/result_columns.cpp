/*
 * Works out field definitions for the columns of a prepared SELECT and sets up a reader to match.
 * ResultLayout asks SQLite which table and column each result column comes from and takes over
 * that field's definition; where this finds nothing, it falls back on the declared type.
 * ReadAllColumns then pairs column i with field i, so the reader must be given the same statement
 * and column count as the layout.
 */
#include "host/geodatabase/result_columns.h"

#include "com/text.h"
#include "host/geodatabase/catalogue.h"
#include "host/geodatabase/error_report.h"

namespace host::geodatabase {

namespace {

std::u16string_view Text16(const void* text) {
  return com::View(static_cast<const char16_t*>(text));
}

// The order of the tests decides for a declaration that matches more than one: "FLOATING POINT"
// contains INT and so becomes an integer field, as in SQLite's own affinity rules. Text that
// matches nothing, the empty one included, gives a string field.
FieldType TypeOfDeclaration(std::u16string_view declared) {
  const std::u16string upper = com::ToUpper(declared);
  if (upper.find(u"INT") != std::u16string::npos) return kFieldInteger;
  if (upper.find(u"REAL") != std::u16string::npos || upper.find(u"FLOA") != std::u16string::npos ||
      upper.find(u"DOUB") != std::u16string::npos) {
    return kFieldDouble;
  }
  if (upper.find(u"BLOB") != std::u16string::npos) return kFieldBlob;
  return kFieldString;
}

// The definition of the table field the column is read from, when there is one.
bool OriginField(const std::shared_ptr<Database>& db, sqlite3_stmt* statement, int column,
                 FieldDefinition* field) {
  const std::u16string_view table = Text16(sqlite3_column_table_name16(statement, column));
  const std::u16string_view origin = Text16(sqlite3_column_origin_name16(statement, column));
  // SQLite names no origin for an expression such as COUNT(*), so such a column is typed by the
  // fallback.
  if (table.empty() || origin.empty()) return false;
  LONG id = 0;
  if (FAILED(catalogue::FindClassID(*db, table, &id)) || id == 0) return false;
  std::shared_ptr<TableCore> core;
  if (FAILED(TableCore::Open(db, id, &core))) return false;
  const int index = core->FindField(origin);
  if (index < 0) return false;
  *field = core->Definition().fields[static_cast<size_t>(index)];
  return true;
}

}  // namespace

HRESULT ResultLayout(const std::shared_ptr<Database>& db, const Statement& statement,
                     const std::vector<std::u16string>* names,
                     std::shared_ptr<const RowLayout>* layout) {
  return Guarded([&] {
    auto made = std::make_shared<RowLayout>();
    const int columns = statement.ColumnCount();
    for (int i = 0; i < columns; ++i) {
      FieldDefinition field;
      if (!OriginField(db, statement.Get(), i, &field)) {
        field = FieldDefinition();
        field.type = TypeOfDeclaration(Text16(sqlite3_column_decltype16(statement.Get(), i)));
        // SQLite does not hold a value to its column's declared type, so the type found here is
        // marked as not binding.
        field.any_value = true;
      }
      field.alias.clear();
      // A list of names shorter than the columns is allowed: the columns past its end take
      // SQLite's names.
      field.name = names && static_cast<size_t>(i) < names->size()
                       ? (*names)[static_cast<size_t>(i)]
                       : std::u16string(statement.ColumnName(i));
      made->fields.push_back(std::move(field));
    }
    // The field set is built from the finished list, and the layout is handed over only if that
    // succeeds.
    const HRESULT hr = MakeFields(made->fields, &made->field_set);
    if (FAILED(hr)) return hr;
    *layout = std::move(made);
    return S_OK;
  });
}

void ReadAllColumns(Statement statement, size_t columns, RowReader* reader) {
  reader->statement = std::move(statement);
  reader->has_rowid = false;
  reader->oid_field = -1;
  reader->column_fields.clear();
  reader->column_types.clear();
  for (size_t i = 0; i < columns; ++i)
    reader->column_fields.push_back(static_cast<int>(i));
  reader->loaded.assign(columns, true);
}

}  // namespace host::geodatabase
