/*
 * Keeps the description of each class in three tables of the database itself: one row for the
 * class, one for each field and one for each field of an index, tied together by the object-class
 * ID. Create stamps an empty database and makes the tables; Check tests the stamps. ReadClass
 * gathers the three tables into one definition. InsertClass writes the class row first to get its
 * ID, then WriteFields and WriteIndexes replace the rows under that ID. Only Create begins a
 * transaction here, so a caller that needs several writes to stand or fall together must hold one
 * around them.
 */
#include "host/geodatabase/catalogue.h"

#include "com/text.h"
#include "host/geodatabase/database.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/field.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/value_stream.h"

namespace host::geodatabase::catalogue {

namespace {

constexpr std::u16string_view kReservedPrefix = u"GDB_CATALOG_";

// WriteFields and WriteIndexes insert without naming columns, so the column order here must match
// the order of their parameters. AUTOINCREMENT keeps the ID of a deleted class from being given
// out again. The NOCASE on the class name makes Roads and ROADS the same name, both for the UNIQUE
// rule and for lookups.
constexpr const char16_t* kCreateStatements[] = {
    uR"(CREATE TABLE "GDB_CATALOG_CLASSES" (
      "OBJECTCLASSID" INTEGER PRIMARY KEY AUTOINCREMENT,
      "NAME" TEXT NOT NULL UNIQUE COLLATE NOCASE,
      "KIND" INTEGER NOT NULL,
      "ALIAS" TEXT,
      "CLSID" TEXT,
      "EXTCLSID" TEXT,
      "FEATURETYPE" INTEGER NOT NULL,
      "XMIN" REAL, "YMIN" REAL, "XMAX" REAL, "YMAX" REAL))",
    uR"(CREATE TABLE "GDB_CATALOG_FIELDS" (
      "OBJECTCLASSID" INTEGER NOT NULL,
      "POSITION" INTEGER NOT NULL,
      "NAME" TEXT NOT NULL,
      "ALIAS" TEXT,
      "TYPE" INTEGER NOT NULL,
      "LENGTH" INTEGER NOT NULL,
      "PRECISION" INTEGER NOT NULL,
      "SCALE" INTEGER NOT NULL,
      "NULLABLE" INTEGER NOT NULL,
      "EDITABLE" INTEGER NOT NULL,
      "REQUIRED" INTEGER NOT NULL,
      "DEFAULTVALUE" BLOB,
      "DOMAIN" BLOB,
      "GEOMETRYTYPE" INTEGER NOT NULL,
      "SPATIALREFERENCE" BLOB,
      PRIMARY KEY ("OBJECTCLASSID", "POSITION")))",
    uR"(CREATE TABLE "GDB_CATALOG_INDEXES" (
      "OBJECTCLASSID" INTEGER NOT NULL,
      "NAME" TEXT NOT NULL COLLATE NOCASE,
      "POSITION" INTEGER NOT NULL,
      "FIELDNAME" TEXT NOT NULL,
      "ISUNIQUE" INTEGER NOT NULL,
      "ISASCENDING" INTEGER NOT NULL,
      PRIMARY KEY ("OBJECTCLASSID", "NAME", "POSITION")))",
};

std::u16string Number(int64_t value) {
  return com::Utf8ToUtf16(std::to_string(value));
}

HRESULT PragmaValue(Database& db, std::u16string_view pragma, int64_t* value) {
  Statement statement;
  HRESULT hr = db.Prepare(std::u16string(u"PRAGMA ") + std::u16string(pragma), &statement);
  bool row = false;
  if (SUCCEEDED(hr)) hr = statement.Step(&row);
  *value = row ? statement.ColumnInteger(0) : 0;
  return hr;
}

// Stores an empty text as NULL, so that the column does not distinguish an alias that is empty
// from one that was not given.
HRESULT BindOptionalText(Statement& statement, int index, std::u16string_view text) {
  return text.empty() ? statement.BindNull(index) : statement.BindText(index, text);
}

// GUID_NULL is stored as NULL, which ColumnGuid turns back into GUID_NULL.
HRESULT BindGuid(Statement& statement, int index, const GUID& guid) {
  return guid == GUID_NULL ? statement.BindNull(index)
                           : statement.BindText(index, com::GuidToString(guid));
}

// A column that is not text, NULL above all, gives GUID_NULL.
GUID ColumnGuid(const Statement& statement, int column) {
  GUID guid = GUID_NULL;
  if (statement.ColumnType(column) == SQLITE_TEXT) {
    com::GuidFromString(statement.ColumnText(column), guid);
  }
  return guid;
}

// A null object becomes NULL and any other the bytes of its own stream form, which ColumnObject
// reads back. An object that cannot be saved fails here, before anything is bound.
HRESULT BindObject(Statement& statement, int index, IUnknown* object) {
  if (!object) return statement.BindNull(index);
  std::vector<BYTE> bytes;
  const HRESULT hr = SaveObjectBytes(object, &bytes);
  return SUCCEEDED(hr) ? statement.BindBytes(index, bytes.data(), bytes.size()) : hr;
}

// A column that is not a blob gives a null object and S_OK, so a field without a domain is no
// error.
template <class I>
HRESULT ColumnObject(const Statement& statement, int column, ComPtr<I>* object) {
  object->Reset();
  if (statement.ColumnType(column) != SQLITE_BLOB) return S_OK;
  const auto [bytes, size] = statement.ColumnBytes(column);
  ComPtr<IUnknown> read;
  HRESULT hr = LoadObjectBytes(bytes, size, read.Put());
  if (SUCCEEDED(hr) && read) hr = read.As(object);
  return hr;
}

// Only VT_EMPTY becomes NULL. A VT_NULL value goes through WriteVariant into a blob, so a default
// value of null stays distinct from no default value.
HRESULT BindVariant(Statement& statement, int index, const VARIANT& value) {
  if (value.vt == VT_EMPTY) return statement.BindNull(index);
  ComPtr<MemoryBlobStream> stream;
  HRESULT hr = com::MakeObject(&stream);
  if (SUCCEEDED(hr)) hr = WriteVariant(stream.Get(), value);
  if (FAILED(hr)) return hr;
  return statement.BindBytes(index, stream->Bytes().data(), stream->Bytes().size());
}

// Clears the value first, so a column without a blob leaves it VT_EMPTY, the counterpart of what
// BindVariant stored.
HRESULT ColumnVariant(const Statement& statement, int column, Variant* value) {
  value->Clear();
  if (statement.ColumnType(column) != SQLITE_BLOB) return S_OK;
  const auto [bytes, size] = statement.ColumnBytes(column);
  ComPtr<MemoryBlobStream> stream;
  HRESULT hr = com::MakeObject(&stream, std::vector<BYTE>(bytes, bytes + size));
  return SUCCEEDED(hr) ? ReadVariant(stream.Get(), value->Put()) : hr;
}

// Works on each of the three tables because they all name the ID column OBJECTCLASSID. The table
// name is joined into the text and must be a constant of this code; the ID is bound. Finding no
// rows is not an error.
HRESULT DeleteRowsOf(Database& db, const char16_t* table, LONG id) {
  Statement statement;
  HRESULT hr = db.Prepare(
      std::u16string(u"DELETE FROM \"") + table + u"\" WHERE \"OBJECTCLASSID\" = ?", &statement);
  if (SUCCEEDED(hr)) hr = statement.BindInteger(1, id);
  if (SUCCEEDED(hr)) hr = statement.Run();
  return hr;
}

// Appends the fields in the order of POSITION, which WriteFields set to their index in the
// definition. The class name serves only the error message.
HRESULT ReadFields(Database& db, LONG id, std::u16string_view className,
                   std::vector<FieldDefinition>* fields) {
  Statement statement;
  HRESULT hr = db.Prepare(
      u"SELECT \"NAME\", \"ALIAS\", \"TYPE\", \"LENGTH\", \"PRECISION\", \"SCALE\", "
      u"\"NULLABLE\", \"EDITABLE\", \"REQUIRED\", \"DEFAULTVALUE\", \"DOMAIN\", "
      u"\"GEOMETRYTYPE\", \"SPATIALREFERENCE\" FROM \"GDB_CATALOG_FIELDS\" "
      u"WHERE \"OBJECTCLASSID\" = ? ORDER BY \"POSITION\"",
      &statement);
  if (SUCCEEDED(hr)) hr = statement.BindInteger(1, id);
  bool row = true;
  while (SUCCEEDED(hr)) {
    hr = statement.Step(&row);
    if (FAILED(hr) || !row) break;
    FieldDefinition field;
    field.name.assign(statement.ColumnText(0));
    field.alias.assign(statement.ColumnText(1));
    const int64_t type = statement.ColumnInteger(2);
    // The second test catches codes that do not fit a LONG: 4294967297 narrows to 1 and could pass
    // for type 1, but it differs from its narrowed value and is refused.
    if (!IsFieldType(static_cast<LONG>(type)) || type != static_cast<LONG>(type)) {
      return ReportError(GDB_E_CORRUPT, u"The field " + field.name + u" of the class " +
                                            std::u16string(className) +
                                            u" has an unknown type code " + Number(type));
    }
    field.type = static_cast<FieldType>(type);
    field.length = static_cast<LONG>(statement.ColumnInteger(3));
    field.precision = static_cast<LONG>(statement.ColumnInteger(4));
    field.scale = static_cast<LONG>(statement.ColumnInteger(5));
    field.nullable = statement.ColumnInteger(6) != 0;
    field.editable = statement.ColumnInteger(7) != 0;
    field.required = statement.ColumnInteger(8) != 0;
    hr = ColumnVariant(statement, 9, &field.default_value);
    if (SUCCEEDED(hr)) hr = ColumnObject(statement, 10, &field.domain);
    field.geometry_type = static_cast<LONG>(statement.ColumnInteger(11));
    if (SUCCEEDED(hr)) hr = ColumnObject(statement, 12, &field.spatial_reference);
    // A field is added only when its default value, domain and spatial reference were all read; a
    // failure in one of them ends the loop through hr.
    if (SUCCEEDED(hr)) fields->push_back(std::move(field));
  }
  return hr;
}

// Whether the SQLite index compares its keys as NOCASE: SQLite keeps that, so the
// catalogue does not.
HRESULT ReadLetterCase(Database& db, LONG id, IndexDefinition* index) {
  Statement statement;
  HRESULT hr = db.Prepare(u"SELECT \"coll\" FROM pragma_index_xinfo(?) WHERE \"key\" = 1 LIMIT 1",
                          &statement);
  if (SUCCEEDED(hr)) hr = statement.BindText(1, IndexTableName(id, index->name));
  bool row = false;
  if (SUCCEEDED(hr)) hr = statement.Step(&row);
  // If SQLite has no such index there is no row, and the index counts as case-sensitive without an
  // error.
  index->ignores_case = row && com::EqualsNoCase(statement.ColumnText(0), u"NOCASE");
  return hr;
}

// Rebuilds each index from its rows, one for each field. Ordering by rowid gives back the order in
// which WriteIndexes inserted them, so indexes keep their order in the definition and the rows of
// one index stay together; ordering by name would lose the first.
HRESULT ReadIndexes(Database& db, LONG id, std::vector<IndexDefinition>* indexes) {
  Statement statement;
  HRESULT hr = db.Prepare(
      u"SELECT \"NAME\", \"FIELDNAME\", \"ISUNIQUE\", \"ISASCENDING\" FROM "
      u"\"GDB_CATALOG_INDEXES\" WHERE \"OBJECTCLASSID\" = ? ORDER BY rowid",
      &statement);
  if (SUCCEEDED(hr)) hr = statement.BindInteger(1, id);
  bool row = true;
  while (SUCCEEDED(hr)) {
    hr = statement.Step(&row);
    if (FAILED(hr) || !row) break;
    const std::u16string_view name = statement.ColumnText(0);
    // A change of name starts a new index. Rows (A, F1), (A, F2), (B, F1) give A with two fields
    // and B with one. The two flags are taken from the first row of each index.
    if (indexes->empty() || indexes->back().name != name) {
      IndexDefinition index;
      index.name.assign(name);
      index.unique = statement.ColumnInteger(2) != 0;
      index.ascending = statement.ColumnInteger(3) != 0;
      indexes->push_back(std::move(index));
    }
    indexes->back().fields.emplace_back(statement.ColumnText(1));
  }
  // The letter case needs a query of its own for each index, so it is looked up after the rows
  // have been read.
  for (IndexDefinition& index : *indexes) {
    if (SUCCEEDED(hr)) hr = ReadLetterCase(db, id, &index);
  }
  return hr;
}

}  // namespace

// The comparison ignores case, so gdb_catalog_x is reserved as well. SQLite keeps the sqlite_
// prefix for itself and refuses to create tables under it.
bool IsReservedName(std::u16string_view name) {
  const auto starts = [&](std::u16string_view prefix) {
    return name.size() >= prefix.size() && com::EqualsNoCase(name.substr(0, prefix.size()), prefix);
  };
  return starts(kReservedPrefix) || starts(u"sqlite_");
}

HRESULT Create(Database& db) {
  // The text encoding holds only while the database is still empty.
  HRESULT hr = db.Execute(u"PRAGMA encoding = 'UTF-16le'");
  if (SUCCEEDED(hr)) hr = db.Execute(u"PRAGMA application_id = " + Number(kApplicationId));
  if (SUCCEEDED(hr)) hr = db.Execute(u"PRAGMA user_version = " + Number(kCatalogueVersion));
  if (FAILED(hr)) return hr;
  // The tables are made in one unit of work, committed only if every statement succeeded, so a
  // partly made catalogue is not committed.
  Transactions::Unit unit(db.Transaction());
  hr = unit.Begin();
  for (const char16_t* statement : kCreateStatements) {
    if (SUCCEEDED(hr)) hr = db.Execute(statement);
  }
  if (SUCCEEDED(hr)) hr = unit.Commit();
  return hr;
}

// The application ID is judged before the version, because user_version is free for any program to
// set and means something only in a file of this kind. A version equal to or below the current one
// is accepted.
HRESULT Check(Database& db) {
  int64_t application = 0, version = 0;
  HRESULT hr = PragmaValue(db, u"application_id", &application);
  if (SUCCEEDED(hr)) hr = PragmaValue(db, u"user_version", &version);
  if (FAILED(hr)) return hr;
  // An empty file is refused like any other without the catalogue: only
  // creating a workspace makes one.
  if (application != kApplicationId) {
    return ReportError(GDB_E_CORRUPT,
                       u"The file " + db.Path() + u" is not a geodatabase: it has no catalogue");
  }
  if (version > kCatalogueVersion) {
    return ReportError(GDB_E_CORRUPT,
                       u"The file " + db.Path() + u" was written by a newer geodatabase");
  }
  return S_OK;
}

// Sorts without regard to case, as the names are compared. After a failure the list may hold the
// rows read so far, so it is to be used only on success.
HRESULT ListClasses(Database& db, std::vector<ClassSummary>* classes) {
  return Guarded([&] {
    classes->clear();
    Statement statement;
    HRESULT hr = db.Prepare(
        u"SELECT \"OBJECTCLASSID\", \"NAME\", \"KIND\" FROM \"GDB_CATALOG_CLASSES\" "
        u"ORDER BY \"NAME\" COLLATE NOCASE",
        &statement);
    bool row = true;
    while (SUCCEEDED(hr)) {
      hr = statement.Step(&row);
      if (FAILED(hr) || !row) break;
      // KIND is 1 for a feature class and 0 for another class, as InsertClass writes it.
      classes->push_back({static_cast<LONG>(statement.ColumnInteger(0)),
                          std::u16string(statement.ColumnText(1)),
                          statement.ColumnInteger(2) == 1});
    }
    return hr;
  });
}

// The NOCASE of the NAME column governs the comparison, so parcels finds Parcels. A name that is
// not found is no error: the answer is S_OK with ID 0, which AUTOINCREMENT does not give out.
// Callers must therefore test the ID as well as the result.
HRESULT FindClassID(Database& db, std::u16string_view name, LONG* id) {
  *id = 0;
  Statement statement;
  HRESULT hr = db.Prepare(
      u"SELECT \"OBJECTCLASSID\" FROM \"GDB_CATALOG_CLASSES\" WHERE \"NAME\" = ?", &statement);
  if (SUCCEEDED(hr)) hr = statement.BindText(1, name);
  bool row = false;
  if (SUCCEEDED(hr)) hr = statement.Step(&row);
  if (SUCCEEDED(hr) && row) *id = static_cast<LONG>(statement.ColumnInteger(0));
  return hr;
}

// Reads into a definition of its own and moves it out at the end, so the caller's definition is
// unchanged after a failure. Unlike FindClassID, it treats a missing class as an error.
HRESULT ReadClass(Database& db, LONG id, ClassDefinition* definition) {
  return Guarded([&] {
    ClassDefinition read;
    Statement statement;
    HRESULT hr = db.Prepare(
        u"SELECT \"NAME\", \"KIND\", \"ALIAS\", \"CLSID\", \"EXTCLSID\", \"FEATURETYPE\", "
        u"\"XMIN\", \"YMIN\", \"XMAX\", \"YMAX\" FROM \"GDB_CATALOG_CLASSES\" "
        u"WHERE \"OBJECTCLASSID\" = ?",
        &statement);
    if (SUCCEEDED(hr)) hr = statement.BindInteger(1, id);
    bool row = false;
    if (SUCCEEDED(hr)) hr = statement.Step(&row);
    if (FAILED(hr)) return hr;
    if (!row) return ReportError(GDB_E_TABLE_NOT_FOUND, u"No class has this object-class ID");
    read.id = id;
    read.name.assign(statement.ColumnText(0));
    read.feature_class = statement.ColumnInteger(1) == 1;
    read.alias.assign(statement.ColumnText(2));
    read.clsid = ColumnGuid(statement, 3);
    read.ext_clsid = ColumnGuid(statement, 4);
    read.feature_type = static_cast<LONG>(statement.ColumnInteger(5));
    // Testing XMIN is enough, since WriteExtent sets all four bounds or makes all four NULL. A
    // class whose extent was not yet written has NULL too, because InsertClass leaves these
    // columns out.
    if (statement.ColumnType(6) != SQLITE_NULL) {
      read.extent = {statement.ColumnReal(6), statement.ColumnReal(7), statement.ColumnReal(8),
                     statement.ColumnReal(9)};
    }
    // Only one row was fetched, so the statement has not run to its end and would keep its read
    // open; it is released before the fields and indexes are queried. What was needed from it is
    // already copied.
    statement = Statement();
    hr = ReadFields(db, id, read.name, &read.fields);
    if (SUCCEEDED(hr)) hr = ReadIndexes(db, id, &read.indexes);
    if (FAILED(hr)) return hr;
    *definition = std::move(read);
    return S_OK;
  });
}

// Gives the definition its new ID and writes all three tables. A name already taken in any letter
// case fails on the UNIQUE rule at the first insert. The extent is not written here, even if the
// definition has one.
HRESULT InsertClass(Database& db, ClassDefinition* definition) {
  return Guarded([&] {
    Statement statement;
    HRESULT hr = db.Prepare(
        u"INSERT INTO \"GDB_CATALOG_CLASSES\" (\"NAME\", \"KIND\", \"ALIAS\", \"CLSID\", "
        u"\"EXTCLSID\", \"FEATURETYPE\") VALUES (?, ?, ?, ?, ?, ?)",
        &statement);
    if (SUCCEEDED(hr)) hr = statement.BindText(1, definition->name);
    if (SUCCEEDED(hr)) hr = statement.BindInteger(2, definition->feature_class ? 1 : 0);
    if (SUCCEEDED(hr)) hr = BindOptionalText(statement, 3, definition->alias);
    if (SUCCEEDED(hr)) hr = BindGuid(statement, 4, definition->clsid);
    if (SUCCEEDED(hr)) hr = BindGuid(statement, 5, definition->ext_clsid);
    if (SUCCEEDED(hr)) hr = statement.BindInteger(6, definition->feature_type);
    if (SUCCEEDED(hr)) hr = statement.Run();
    if (FAILED(hr)) return hr;
    // Must be read right after the class row is inserted: the field and index rows written below
    // have rowids of their own and would replace this value.
    const int64_t id = sqlite3_last_insert_rowid(db.Handle());
    // SQLite's IDs have 64 bits but a LONG has 32, so an ID above 2147483647 would be cut to a
    // different number.
    if (id > INT32_MAX) return ReportError(GDB_E_SQLITE, u"No object-class ID is left");
    definition->id = static_cast<LONG>(id);
    hr = WriteFields(db, *definition);
    if (SUCCEEDED(hr)) hr = WriteIndexes(db, *definition);
    return hr;
  });
}

// Replaces the whole field list: the old rows go first, since new ones at the same positions would
// break the primary key. The definition must already carry its ID.
HRESULT WriteFields(Database& db, const ClassDefinition& definition) {
  return Guarded([&] {
    HRESULT hr = DeleteRowsOf(db, u"GDB_CATALOG_FIELDS", definition.id);
    Statement statement;
    if (SUCCEEDED(hr)) {
      hr = db.Prepare(
          u"INSERT INTO \"GDB_CATALOG_FIELDS\" VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
          u"?)",
          &statement);
    }
    for (size_t i = 0; SUCCEEDED(hr) && i < definition.fields.size(); ++i) {
      const FieldDefinition& field = definition.fields[i];
      // A statement that has run cannot take new bindings until it is reset.
      statement.Reset();
      hr = statement.BindInteger(1, definition.id);
      // The position counts from 0 while the parameters count from 1.
      if (SUCCEEDED(hr)) hr = statement.BindInteger(2, static_cast<int64_t>(i));
      if (SUCCEEDED(hr)) hr = statement.BindText(3, field.name);
      if (SUCCEEDED(hr)) hr = BindOptionalText(statement, 4, field.alias);
      if (SUCCEEDED(hr)) hr = statement.BindInteger(5, field.type);
      if (SUCCEEDED(hr)) hr = statement.BindInteger(6, field.length);
      if (SUCCEEDED(hr)) hr = statement.BindInteger(7, field.precision);
      if (SUCCEEDED(hr)) hr = statement.BindInteger(8, field.scale);
      if (SUCCEEDED(hr)) hr = statement.BindInteger(9, field.nullable);
      if (SUCCEEDED(hr)) hr = statement.BindInteger(10, field.editable);
      if (SUCCEEDED(hr)) hr = statement.BindInteger(11, field.required);
      if (SUCCEEDED(hr)) hr = BindVariant(statement, 12, field.default_value.Get());
      if (SUCCEEDED(hr)) hr = BindObject(statement, 13, field.domain.Get());
      if (SUCCEEDED(hr)) hr = statement.BindInteger(14, field.geometry_type);
      if (SUCCEEDED(hr)) hr = BindObject(statement, 15, field.spatial_reference.Get());
      if (SUCCEEDED(hr)) hr = statement.Run();
    }
    return hr;
  });
}

// Replaces all index rows of the class, one row for each field of an index. An index without
// fields writes no row and is therefore absent when the class is read again. The order of
// insertion matters, because ReadIndexes sorts by rowid.
HRESULT WriteIndexes(Database& db, const ClassDefinition& definition) {
  return Guarded([&] {
    HRESULT hr = DeleteRowsOf(db, u"GDB_CATALOG_INDEXES", definition.id);
    Statement statement;
    if (SUCCEEDED(hr)) {
      hr = db.Prepare(u"INSERT INTO \"GDB_CATALOG_INDEXES\" VALUES (?, ?, ?, ?, ?, ?)", &statement);
    }
    for (const IndexDefinition& index : definition.indexes) {
      // The success test sits in this loop, so after a failure the remaining indexes are passed
      // over without touching the statement.
      for (size_t i = 0; SUCCEEDED(hr) && i < index.fields.size(); ++i) {
        statement.Reset();
        hr = statement.BindInteger(1, definition.id);
        if (SUCCEEDED(hr)) hr = statement.BindText(2, index.name);
        if (SUCCEEDED(hr)) hr = statement.BindInteger(3, static_cast<int64_t>(i));
        if (SUCCEEDED(hr)) hr = statement.BindText(4, index.fields[i]);
        if (SUCCEEDED(hr)) hr = statement.BindInteger(5, index.unique);
        if (SUCCEEDED(hr)) hr = statement.BindInteger(6, index.ascending);
        if (SUCCEEDED(hr)) hr = statement.Run();
      }
    }
    return hr;
  });
}

// An empty envelope is stored as four NULLs instead of its numbers, which is how ReadClass knows
// to leave the extent alone.
HRESULT WriteExtent(Database& db, LONG id, const WKSEnvelope& extent) {
  Statement statement;
  HRESULT hr = db.Prepare(
      u"UPDATE \"GDB_CATALOG_CLASSES\" SET \"XMIN\" = ?, \"YMIN\" = ?, \"XMAX\" = ?, "
      u"\"YMAX\" = ? WHERE \"OBJECTCLASSID\" = ?",
      &statement);
  const bool empty = IsEmptyEnvelope(extent);
  const double bounds[] = {extent.XMin, extent.YMin, extent.XMax, extent.YMax};
  for (int i = 0; SUCCEEDED(hr) && i < 4; ++i) {
    // Index 0 fills parameter 1, XMIN, and index 3 fills parameter 4, YMAX; the ID follows as
    // parameter 5.
    hr = empty ? statement.BindNull(i + 1) : statement.BindReal(i + 1, bounds[i]);
  }
  if (SUCCEEDED(hr)) hr = statement.BindInteger(5, id);
  if (SUCCEEDED(hr)) hr = statement.Run();
  return hr;
}

// Fields and indexes refer to the class by ID, so a rename changes this one row. A name held by
// another class fails on the UNIQUE rule, and an ID without a row changes nothing.
HRESULT WriteName(Database& db, LONG id, std::u16string_view name) {
  Statement statement;
  HRESULT hr = db.Prepare(
      u"UPDATE \"GDB_CATALOG_CLASSES\" SET \"NAME\" = ? WHERE \"OBJECTCLASSID\" = ?", &statement);
  if (SUCCEEDED(hr)) hr = statement.BindText(1, name);
  if (SUCCEEDED(hr)) hr = statement.BindInteger(2, id);
  if (SUCCEEDED(hr)) hr = statement.Run();
  return hr;
}

// The tables declare no foreign keys, so nothing cascades and each is cleared by hand, the class
// row last. Only the catalogue is changed; the table with the class's own rows is not dropped
// here.
HRESULT DeleteClass(Database& db, LONG id) {
  HRESULT hr = DeleteRowsOf(db, u"GDB_CATALOG_INDEXES", id);
  if (SUCCEEDED(hr)) hr = DeleteRowsOf(db, u"GDB_CATALOG_FIELDS", id);
  if (SUCCEEDED(hr)) hr = DeleteRowsOf(db, u"GDB_CATALOG_CLASSES", id);
  return hr;
}

// ID 7 and index ByName give gdb_index_7_ByName. SQLite wants index names unique in the whole
// database, and the ID lets two classes each have an index ByName. ReadLetterCase looks indexes up
// by this name, so a change here would hide those already made.
std::u16string IndexTableName(LONG id, std::u16string_view index) {
  return u"gdb_index_" + Number(id) + u"_" + std::u16string(index);
}

}  // namespace host::geodatabase::catalogue
