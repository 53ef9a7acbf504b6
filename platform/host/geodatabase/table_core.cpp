/*
 * Keeps one table of a SQLite-backed geodatabase: its catalogue definition, the row layout drawn
 * from it and the prepared statements that read and write its rows. Work on an open table begins
 * with Refresh, which reads the definition again when a rollback may have made it stale. Searches
 * and row reads set up a RowReader, whose Fill turns the current SQLite row into cells, one per
 * field; writes bind such cells by field position. Changes to fields, indexes or name alter SQLite
 * and the catalogue in one transaction, and hand a changed copy of the definition to Adopt only
 * after the commit.
 */
#include "host/geodatabase/table_core.h"

#include <algorithm>
#include <cmath>

#include "com/text.h"
#include "host/geodatabase/catalogue.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/field.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/sql_text.h"

namespace host::geodatabase {

// The object-ID type must give exactly INTEGER: SQLite makes a primary key an alias of the rowid
// only under that type name, and Fill and RowidName rely on the two being the same number. Types
// without a case of their own, geometry among them, are stored as BLOB.
const char16_t* SqlType(FieldType type) {
  switch (type) {
    case kFieldSmallInteger:
    case kFieldInteger:
    case kFieldOID:
      return u"INTEGER";
    case kFieldSingle:
    case kFieldDouble:
    case kFieldDate:
      return u"REAL";
    case kFieldString:
    case kFieldGUID:
      return u"TEXT";
    default:
      return u"BLOB";
  }
}

namespace {

// Compares position by position, so the same fields in another order count as different. Only name
// and type matter: a new default, nullability or spatial reference leaves the lists equal, and
// Adopt then keeps its statements and version.
bool SameFields(const std::vector<FieldDefinition>& a, const std::vector<FieldDefinition>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].type != b[i].type) return false;
  }
  return true;
}

HRESULT InvalidFields(std::u16string_view why) {
  return ReportError(GDB_E_INVALID_FIELDS, std::u16string(why));
}

// Looks through all of sqlite_master, so an index or a view of that name counts as well as a
// table. NOCASE matches the way SQLite compares table names, folding ASCII letters only. When a
// call fails, exists is false, so the result must be tested first.
HRESULT ExistsInDatabase(Database& db, std::u16string_view name, bool* exists) {
  Statement statement;
  HRESULT hr = db.Prepare(u"SELECT 1 FROM sqlite_master WHERE name = ? COLLATE NOCASE", &statement);
  if (SUCCEEDED(hr)) hr = statement.BindText(1, name);
  bool row = false;
  if (SUCCEEDED(hr)) hr = statement.Step(&row);
  *exists = row;
  return hr;
}

// Create and Rename call this after their unit has begun, so the check and the statement that
// takes the name belong to the same transaction.
HRESULT CheckNewName(Database& db, std::u16string_view name) {
  if (name.empty()) return ReportError(E_INVALIDARG, u"A table needs a name");
  if (catalogue::IsReservedName(name)) {
    return ReportError(E_INVALIDARG, u"The name is reserved: " + std::u16string(name));
  }
  bool exists = false;
  const HRESULT hr = ExistsInDatabase(db, name, &exists);
  if (FAILED(hr)) return hr;
  if (exists) {
    return ReportError(GDB_E_TABLE_EXISTS, u"A table of this name exists: " + std::u16string(name));
  }
  return S_OK;
}

// Builds the index under a name made from the class id and the index name, so definition.id must
// be set already. Collation and direction are repeated for each column: fields A and B with
// ignores_case and not ascending give (A COLLATE NOCASE DESC, B COLLATE NOCASE DESC).
HRESULT CreateIndex(Database& db, const ClassDefinition& definition, const IndexDefinition& index) {
  std::u16string sql = index.unique ? u"CREATE UNIQUE INDEX " : u"CREATE INDEX ";
  sql += QuoteIdentifier(catalogue::IndexTableName(definition.id, index.name));
  sql += u" ON " + QuoteIdentifier(definition.name) + u" (";
  for (size_t i = 0; i < index.fields.size(); ++i) {
    if (i) sql += u", ";
    sql += QuoteIdentifier(index.fields[i]);
    if (index.ignores_case) sql += u" COLLATE NOCASE";
    sql += index.ascending ? u" ASC" : u" DESC";
  }
  sql += u")";
  return db.Execute(sql);
}

// The first of SQLite's names of the hidden rowid that no field takes (a field
// of that name would shadow it); empty when the fields take all three.
std::u16string RowidNameOf(const std::vector<FieldDefinition>& fields) {
  // With fields named _rowid_ and NAME, the first candidate is taken and the result is rowid.
  for (const char16_t* name : {u"_rowid_", u"rowid", u"oid"}) {
    if (FindDefinition(fields, name) < 0) return name;
  }
  return {};
}

// A null shape is no error: it succeeds with all four coordinates at kNoCoordinate.
HRESULT ShapeEnvelope(IGeometry* shape, WKSEnvelope* envelope) {
  *envelope = {kNoCoordinate, kNoCoordinate, kNoCoordinate, kNoCoordinate};
  if (!shape) return S_OK;
  ComPtr<IEnvelope> bounds;
  HRESULT hr = shape->get_Envelope(bounds.Put());
  if (SUCCEEDED(hr) && bounds) {
    hr = bounds->QueryCoords(&envelope->XMin, &envelope->YMin, &envelope->XMax, &envelope->YMax);
  }
  return hr;
}

}  // namespace

// Relies on the column order that PrepareSearch and PrepareRowRead select: the rowid first if
// has_rowid, then the fields in the order of column_fields. For column_fields {2} with a rowid,
// column 0 goes to rowid and column 1 to cells[2]. Without a rowid column, rowid comes out as -1.
void RowReader::Fill(std::vector<Cell>* cells, int64_t* rowid) const {
  cells->resize(loaded.size());
  int column = 0;
  *rowid = -1;
  if (has_rowid) *rowid = statement.ColumnInteger(column++);
  // The vector may still hold the previous row, so fields outside the search are cleared rather
  // than left with old values, and marked as not loaded.
  for (size_t i = 0; i < loaded.size(); ++i) {
    if (!loaded[i]) {
      (*cells)[i].SetNull();
      (*cells)[i].loaded = false;
      (*cells)[i].changed = false;
    }
  }
  // With column_types given, each cell is read as its field's declared type; without them,
  // ReadCell gets no field type to go by.
  if (column_types.empty()) {
    for (const int field : column_fields)
      ReadCell(statement, column++, &(*cells)[field]);
  } else {
    for (size_t i = 0; i < column_fields.size(); ++i) {
      ReadFieldCell(statement, column++, column_types[i], &(*cells)[column_fields[i]]);
    }
  }
  // The object-ID field is left out of the selected columns, as it equals the rowid, so its cell
  // is made from the rowid here.
  if (oid_field >= 0) {
    Cell& oid = (*cells)[oid_field];
    oid.kind = Cell::Kind::kInteger;
    oid.integer = *rowid;
    oid.loaded = true;
    oid.changed = false;
  }
}

// Gives the column text shared by CREATE TABLE and ALTER TABLE ADD COLUMN. It fails when the
// default value cannot be converted to the field's type.
HRESULT ColumnDeclaration(const FieldDefinition& field, std::u16string* declaration) {
  *declaration = QuoteIdentifier(field.name) + u" " + SqlType(field.type);
  // INTEGER PRIMARY KEY makes the column the rowid itself, and AUTOINCREMENT keeps SQLite from
  // giving a deleted row's ID to a new one. Nullability and default value are passed over for this
  // field.
  if (field.type == kFieldOID) {
    *declaration += u" PRIMARY KEY AUTOINCREMENT";
    return S_OK;
  }
  if (!field.nullable) *declaration += u" NOT NULL";
  // An empty or null variant means no default. Any other value goes through a cell and back, so
  // the literal has the form the field stores, not the form the caller happened to pass.
  if (field.default_value.Type() != VT_EMPTY && field.default_value.Type() != VT_NULL) {
    Cell cell;
    HRESULT hr = CellFromVariant(field, field.default_value.Get(), &cell);
    if (FAILED(hr)) return hr;
    Variant stored;
    hr = CellToVariant(field, cell, stored.Put());
    std::u16string literal;
    if (SUCCEEDED(hr)) hr = SqlLiteral(stored.Get(), &literal);
    if (FAILED(hr)) return hr;
    *declaration += u" DEFAULT " + literal;
  }
  return S_OK;
}

TableCore::TableCore(std::shared_ptr<Database> db) : db_(std::move(db)) {}

HRESULT TableCore::Make(const std::shared_ptr<Database>& db, ClassDefinition definition,
                        std::shared_ptr<TableCore>* out) {
  // Read before the definition is moved into Adopt.
  const LONG id = definition.id;
  std::shared_ptr<TableCore> core(new TableCore(db));
  const HRESULT hr = core->Adopt(std::move(definition));
  if (FAILED(hr)) return hr;
  // The core is made known under its id only once Adopt has succeeded, so FindCore cannot return
  // one without a layout.
  db->RememberCore(id, core);
  *out = std::move(core);
  return S_OK;
}

// Takes over a definition that matches the catalogue. The new layout is built completely first,
// and the members change only when nothing can fail any more. A fresh layout object is made each
// time, even for equal fields, so that whoever holds the old one keeps it unchanged.
HRESULT TableCore::Adopt(ClassDefinition definition) {
  const bool sameFields = layout_ && SameFields(layout_->fields, definition.fields);
  auto layout = std::make_shared<RowLayout>();
  layout->fields = definition.fields;
  layout->oid_index = definition.OidIndex();
  layout->shape_index = definition.ShapeIndex();
  layout->owner = this;
  // The version counts changes of the field list. It starts at 1; adding a field makes it 2;
  // adding an index after that builds a new layout that still has version 2.
  layout->version = !layout_ ? 1 : (sameFields ? layout_->version : layout_->version + 1);
  const HRESULT hr = MakeFields(layout->fields, &layout->field_set);
  if (FAILED(hr)) {
    // What is held stays, and is read again from the catalogue at the next use.
    read_at_rollback_ = kReadAgain;
    return hr;
  }
  read_at_rollback_ = db_->Transaction().RollbackCount();
  definition_ = std::move(definition);
  layout_ = std::move(layout);
  // Statements hold column lists and parameter positions of the old fields, so they go when the
  // fields change. A change of the table's name is not noticed here, which is why Rename drops
  // them itself.
  if (!sameFields) DropStatements();
  return S_OK;
}

// Besides emptying the cache, this moves the generation on. A row-read statement that is lent out
// at this moment is out of reach here; ReturnRowRead sees its older generation and does not put it
// back.
void TableCore::DropStatements() {
  insert_ = Statement();
  delete_ = Statement();
  updates_.clear();
  row_read_ = Statement();
  ++statement_generation_;
}

// Gives back the core the database already holds for this id, so its users share one definition
// and one set of statements. A held core is refreshed first: if its table was dropped, the caller
// gets that error and out stays empty.
HRESULT TableCore::Open(const std::shared_ptr<Database>& db, LONG id,
                        std::shared_ptr<TableCore>* out) {
  return Guarded([&] {
    out->reset();
    if (std::shared_ptr<TableCore> open = db->FindCore(id)) {
      const HRESULT hr = open->Refresh();
      if (SUCCEEDED(hr)) *out = std::move(open);
      return hr;
    }
    ClassDefinition definition;
    HRESULT hr = catalogue::ReadClass(*db, id, &definition);
    // A class that another program wrote can break the rule: its entry is damaged.
    if (SUCCEEDED(hr)) hr = CheckRowIdentity(definition, GDB_E_CORRUPT);
    return SUCCEEDED(hr) ? Make(db, std::move(definition), out) : hr;
  });
}

// Rows are addressed by the object-ID field or else by one of SQLite's hidden rowid names, and a
// table that offers neither is refused. The caller chooses the code, since the same lack is a bad
// argument in a new definition and a damaged entry in a stored one.
HRESULT TableCore::CheckRowIdentity(const ClassDefinition& definition, HRESULT code) {
  if (definition.OidIndex() >= 0 || !RowidNameOf(definition.fields).empty()) return S_OK;
  return ReportError(code,
                     u"The table " + definition.name +
                         u" has no object-ID field and fields named rowid, _rowid_ and oid: no "
                         u"name is left by which its rows can be told apart");
}

// Checks a definition before any SQL runs, for Create and for the changed copy in AddField. The
// class must have its fields in place, but needs no id yet.
HRESULT TableCore::CheckDefinition(const ClassDefinition& definition) {
  if (definition.fields.empty()) return InvalidFields(u"A table needs at least one field");
  int oids = 0, shapes = 0;
  for (size_t i = 0; i < definition.fields.size(); ++i) {
    const FieldDefinition& field = definition.fields[i];
    if (field.name.empty()) return InvalidFields(u"A field has no name");
    if (!IsFieldType(field.type))
      return InvalidFields(u"The field " + field.name + u" has no type");
    // FindDefinition gives the first match, so a later duplicate is met with another position:
    // with NAME at 0 and at 2, the search for field 2 returns 0.
    if (FindDefinition(definition.fields, field.name) != static_cast<int>(i)) {
      return InvalidFields(u"Two fields are named " + field.name);
    }
    if (field.type == kFieldOID) ++oids;
    if (field.type == kFieldGeometry) ++shapes;
  }
  if (oids > 1) return InvalidFields(u"A table has at most one object-ID field");
  HRESULT hr = CheckRowIdentity(definition, GDB_E_INVALID_FIELDS);
  if (FAILED(hr)) return hr;
  if (definition.feature_class && shapes != 1) {
    return InvalidFields(u"A feature class has exactly one geometry field");
  }
  return S_OK;
}

// Creates the SQLite table, its catalogue entry and its indexes as one unit, then wraps the result
// in a core. An error on the way returns before the commit, and out stays empty.
HRESULT TableCore::Create(const std::shared_ptr<Database>& db, ClassDefinition definition,
                          std::shared_ptr<TableCore>* out) {
  return Guarded([&] {
    out->reset();
    HRESULT hr = CheckDefinition(definition);
    if (FAILED(hr)) return hr;
    Transactions::Unit unit(db->Transaction());
    hr = unit.Begin();
    if (SUCCEEDED(hr)) hr = CheckNewName(*db, definition.name);
    if (FAILED(hr)) return hr;
    std::u16string sql = u"CREATE TABLE " + QuoteIdentifier(definition.name) + u" (";
    for (size_t i = 0; i < definition.fields.size(); ++i) {
      std::u16string column;
      hr = ColumnDeclaration(definition.fields[i], &column);
      if (FAILED(hr)) return hr;
      sql += (i ? u", " : u"") + column;
    }
    sql += u")";
    hr = db->Execute(sql);
    // Comes before the indexes because it takes the definition by pointer and can set its id, from
    // which CreateIndex forms the index names.
    if (SUCCEEDED(hr)) hr = catalogue::InsertClass(*db, &definition);
    for (const IndexDefinition& index : definition.indexes) {
      if (SUCCEEDED(hr)) hr = CreateIndex(*db, definition, index);
    }
    if (SUCCEEDED(hr)) hr = unit.Commit();
    if (FAILED(hr)) return hr;
    // Made only after the commit, so no core is remembered for a table whose creation failed.
    return Make(db, std::move(definition), out);
  });
}

HRESULT TableCore::Gone() const {
  return ReportError(GDB_E_TABLE_NOT_FOUND, u"The table no longer exists: " + definition_.name);
}

// While the rollback count is the one noted at the last reading, definition_ is current and this
// costs one comparison. That makes it cheap enough to call at the start of every operation. A
// failed reading other than not-found leaves the noted count alone, so the next call tries again.
HRESULT TableCore::Refresh() {
  if (db_->Transaction().RollbackCount() == read_at_rollback_) return dropped_ ? Gone() : S_OK;
  // Changes were taken back: the class may have changed, gone, or come back.
  return Guarded([&] {
    ClassDefinition definition;
    const HRESULT hr = catalogue::ReadClass(*db_, definition_.id, &definition);
    if (hr == GDB_E_TABLE_NOT_FOUND) {
      // The count is noted here too, so later calls answer from dropped_ without reading the
      // catalogue, until another rollback may have brought the class back.
      read_at_rollback_ = db_->Transaction().RollbackCount();
      dropped_ = true;
      return Gone();
    }
    if (FAILED(hr)) return hr;
    dropped_ = false;
    return Adopt(std::move(definition));
  });
}

int TableCore::FindField(std::u16string_view name) const {
  return FindDefinition(definition_.fields, name);
}

std::u16string TableCore::TableName() const {
  return QuoteIdentifier(definition_.name);
}

// The result goes into SQL as it stands. An object-ID field's name is quoted; the hidden names are
// keywords of SQLite and stay bare.
std::u16string TableCore::RowidName() const {
  if (layout_->oid_index >= 0) return QuoteIdentifier(definition_.fields[layout_->oid_index].name);
  return RowidNameOf(definition_.fields);  // never empty: CheckRowIdentity holds
}

// Keeps the order of the given positions. Callers count on it when they match result columns or
// parameters to fields.
std::u16string TableCore::ColumnList(const std::vector<int>& fields) const {
  std::u16string list;
  for (const int field : fields) {
    if (!list.empty()) list += u", ";
    list += QuoteIdentifier(definition_.fields[field].name);
  }
  return list;
}

// Turns a filter into a prepared SELECT and describes its columns in the reader. Example without a
// prefix: fields OID, SHAPE and NAME at 0, 1 and 2, with sub_fields asking for NAME and OID. The
// list {2, 0} loses 0, the SQL selects OID, NAME, column_fields is {2} and loaded is {true, false,
// true}.
HRESULT TableCore::PrepareSearch(const FilterText& filter, RowReader* reader) {
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    const size_t count = definition_.fields.size();
    std::vector<int> fields;
    bool all = false;
    for (const std::u16string& item : SplitList(filter.sub_fields)) {
      if (item == u"*") {
        all = true;
        continue;
      }
      std::u16string qualifier;
      const std::u16string name = UnquoteName(item, &qualifier);
      const int field = FindField(name);
      // A qualifier is accepted only if it names this table, in any letter case.
      if (field < 0 || (!qualifier.empty() && !com::EqualsNoCase(qualifier, definition_.name))) {
        return ReportError(GDB_E_FIELD_NOT_FOUND,
                           u"The table " + definition_.name + u" has no field " + item);
      }
      // A field asked for twice is selected once, at its first place.
      if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
    }
    // A star anywhere in the list wins over the names beside it, and an empty list means the same
    // as a star.
    if (all || fields.empty()) {
      fields.clear();
      for (size_t i = 0; i < count; ++i)
        fields.push_back(static_cast<int>(i));
    }
    const bool withPrefix = !filter.prefix.empty();
    // A search without a prefix always knows which rows it read; the object ID
    // comes as the rowid.
    if (!withPrefix && layout_->oid_index >= 0) {
      // May leave the list empty when only the object ID was asked for; the SELECT then has the
      // rowid as its single column.
      fields.erase(std::remove(fields.begin(), fields.end(), layout_->oid_index), fields.end());
    }
    std::u16string sql = u"SELECT ";
    if (withPrefix) {
      sql += filter.prefix + u"\n" + ColumnList(fields);  // a comment ends with the prefix
    } else {
      sql += RowidName();
      if (!fields.empty()) sql += u", " + ColumnList(fields);
    }
    sql += u" FROM " + TableName();
    sql += WhereClause(filter.where);
    // A prefix such as DISTINCT works on the selected columns, so neither a rowid column nor an
    // order by it is added there; it would change which rows count as equal.
    if (!withPrefix) sql += u" ORDER BY " + RowidName();
    reader->statement = Statement();
    hr = db_->Prepare(sql, &reader->statement);
    if (FAILED(hr)) return hr;
    reader->has_rowid = !withPrefix;
    // With a prefix the object ID is an ordinary column, if it was selected at all, and Fill must
    // not overwrite it with the rowid, which is -1 then.
    reader->oid_field = withPrefix ? -1 : layout_->oid_index;
    reader->column_fields = fields;
    reader->column_types.clear();
    for (const int field : fields)
      reader->column_types.push_back(definition_.fields[field].type);
    reader->loaded.assign(count, false);
    for (const int field : fields)
      reader->loaded[field] = true;
    if (!withPrefix && layout_->oid_index >= 0) reader->loaded[layout_->oid_index] = true;
    return S_OK;
  });
}

// Sets up a reader for one row with every field loaded. The rowid parameter, number 1, is left
// unbound for the caller. The cached statement is moved out, not shared, so a second reader that
// starts before the first is returned prepares its own.
HRESULT TableCore::PrepareRowRead(RowReader* reader) {
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    std::vector<int> fields;
    for (size_t i = 0; i < definition_.fields.size(); ++i) {
      if (static_cast<int>(i) != layout_->oid_index) fields.push_back(static_cast<int>(i));
    }
    // Noted after Refresh, which may itself have dropped the statements and moved the generation
    // on.
    reader->generation = statement_generation_;
    if (row_read_) {
      reader->statement = std::move(row_read_);
    } else {
      std::u16string sql = u"SELECT " + RowidName();
      if (!fields.empty()) sql += u", " + ColumnList(fields);
      sql += u" FROM " + TableName() + u" WHERE " + RowidName() + u" = ?";
      reader->statement = Statement();
      hr = db_->Prepare(sql, &reader->statement);
      if (FAILED(hr)) return hr;
    }
    reader->has_rowid = true;
    reader->oid_field = layout_->oid_index;
    reader->column_fields = fields;
    reader->column_types.clear();
    for (const int field : fields)
      reader->column_types.push_back(definition_.fields[field].type);
    reader->loaded.assign(definition_.fields.size(), true);
    return S_OK;
  });
}

// The counterpart of PrepareRowRead. The statement goes back to the cache only if the generation
// is still the same, since otherwise its SQL may name fields or a table that have changed. Reset
// ends the read, so the idle statement does not hold it open.
void TableCore::ReturnRowRead(RowReader* reader) {
  if (!reader->statement || reader->generation != statement_generation_) return;
  reader->statement.Reset();
  row_read_ = std::move(reader->statement);
}

HRESULT TableCore::Count(const FilterText& filter, LONG* count) {
  *count = 0;
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    std::u16string sql;
    if (filter.prefix.empty()) {
      sql = u"SELECT COUNT(*) FROM " + TableName();
      sql += WhereClause(filter.where);
    } else {
      // A prefix can change the number of rows: five rows with two distinct names count as 2 under
      // DISTINCT. So the search's own SQL is taken from its prepared statement and counted as a
      // subquery.
      RowReader reader;
      hr = PrepareSearch(filter, &reader);
      if (FAILED(hr)) return hr;
      const char* text = sqlite3_sql(reader.statement.Get());
      sql = u"SELECT COUNT(*) FROM (" + com::Utf8ToUtf16(text ? text : "") + u")";
    }
    Statement statement;
    hr = db_->Prepare(sql, &statement);
    bool row = false;
    if (SUCCEEDED(hr)) hr = statement.Step(&row);
    if (SUCCEEDED(hr) && row) *count = static_cast<LONG>(statement.ColumnInteger(0));
    return hr;
  });
}

// Collects the matching row numbers in ascending order before the caller acts on them. Only the
// where part of the filter is used. After an error the vector may hold the rows read up to then.
HRESULT TableCore::SelectRowids(const FilterText& filter, std::vector<int64_t>* rowids) {
  rowids->clear();
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    std::u16string sql = u"SELECT " + RowidName() + u" FROM " + TableName();
    sql += WhereClause(filter.where);
    sql += u" ORDER BY " + RowidName();
    Statement statement;
    hr = db_->Prepare(sql, &statement);
    bool row = true;
    while (SUCCEEDED(hr)) {
      hr = statement.Step(&row);
      if (FAILED(hr) || !row) break;
      rowids->push_back(statement.ColumnInteger(0));
    }
    return hr;
  });
}

// Grows the class extent by the shape in a row being written. Insert passes all as true because
// every cell of a new row counts; the updates pass false, so an untouched shape costs nothing.
// Tables that are not feature classes and cells that hold no shape are passed over with success.
HRESULT TableCore::StoreShapeExtent(const std::vector<Cell>& cells, bool all) {
  const int shape = layout_->shape_index;
  if (!definition_.feature_class || shape < 0 || static_cast<size_t>(shape) >= cells.size()) {
    return S_OK;
  }
  const Cell& cell = cells[shape];
  if ((!all && !cell.changed) || cell.kind != Cell::Kind::kShape) return S_OK;
  WKSEnvelope envelope;
  const HRESULT hr = ShapeEnvelope(cell.shape.Get(), &envelope);
  return SUCCEEDED(hr) ? ExpandExtent(envelope) : hr;
}

// Needs one cell per field, in the table's order; the object-ID cell is ignored because SQLite
// assigns the number. An immediate insert has its own unit and commits it, while a buffered one
// joins the running batch and leaves the commit to it. On failure rowid is -1.
HRESULT TableCore::Insert(const std::vector<Cell>& cells, Durability durability, int64_t* rowid) {
  *rowid = -1;
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    if (cells.size() != definition_.fields.size()) {
      return ReportError(GDB_E_INVALID_FIELDS, u"The row's fields are not the table's");
    }
    if (!insert_) {
      std::vector<int> fields;
      std::u16string marks;
      for (size_t i = 0; i < definition_.fields.size(); ++i) {
        if (static_cast<int>(i) == layout_->oid_index) continue;
        fields.push_back(static_cast<int>(i));
        marks += marks.empty() ? u"?" : u", ?";
      }
      // A table whose only field is the object ID has no columns to list, and SQLite does not
      // accept empty parentheses, hence DEFAULT VALUES.
      const std::u16string sql = fields.empty()
                                     ? u"INSERT INTO " + TableName() + u" DEFAULT VALUES"
                                     : u"INSERT INTO " + TableName() + u" (" + ColumnList(fields) +
                                           u") VALUES (" + marks + u")";
      hr = db_->Prepare(sql, &insert_);
      if (FAILED(hr)) return hr;
    }
    Transactions::Unit unit(db_->Transaction());
    hr = durability == Durability::kBuffered ? db_->Transaction().JoinBatch() : unit.Begin();
    int parameter = 1;
    for (size_t i = 0; SUCCEEDED(hr) && i < cells.size(); ++i) {
      if (static_cast<int>(i) != layout_->oid_index) hr = BindCell(insert_, parameter++, cells[i]);
    }
    if (SUCCEEDED(hr)) hr = insert_.Run();
    // Must be read before anything else is written: SQLite reports the latest insert on the whole
    // connection, and StoreShapeExtent writes to the catalogue. After a failed run the number
    // belongs to an earlier row, so it is used only when hr is a success.
    const int64_t inserted = sqlite3_last_insert_rowid(db_->Handle());
    // Done on failure too, so that the cached statement can be bound again.
    insert_.Reset();
    // Object IDs must fit 32 bits although SQLite's rowids have 64: 2147483647 is accepted and
    // 2147483648 is refused. Tables without an object-ID field have no such limit.
    if (SUCCEEDED(hr) && inserted > INT32_MAX && layout_->oid_index >= 0) {
      hr = ReportError(GDB_E_SQLITE, u"No object ID is left in the table " + definition_.name);
      // An immediate insert simply leaves its unit uncommitted. A batch also holds other rows, so
      // here only this one row is deleted.
      if (durability == Durability::kBuffered) {
        // Takes the row back: its object ID cannot be given.
        Statement remove;
        if (SUCCEEDED(db_->Prepare(
                u"DELETE FROM " + TableName() + u" WHERE " + RowidName() + u" = ?", &remove)) &&
            SUCCEEDED(remove.BindInteger(1, inserted))) {
          remove.Run();
        }
      }
    }
    if (SUCCEEDED(hr)) hr = StoreShapeExtent(cells, true);
    if (SUCCEEDED(hr) && durability == Durability::kImmediate) hr = unit.Commit();
    if (SUCCEEDED(hr)) *rowid = inserted;
    return hr;
  });
}

// Keeps one prepared UPDATE for each set of changed fields. For fields {1, 3} the parameters 1 and
// 2 are the values and 3 is the rowid. The pointer handed out leads into the cache and is good
// only until updates_ is cleared.
HRESULT TableCore::UpdateStatement(const std::vector<int>& fields, Statement** statement) {
  auto found = updates_.find(fields);
  if (found == updates_.end()) {
    std::u16string sql = u"UPDATE " + TableName() + u" SET ";
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) sql += u", ";
      sql += QuoteIdentifier(definition_.fields[fields[i]].name) + u" = ?";
    }
    sql += u" WHERE " + RowidName() + u" = ?";
    Statement prepared;
    const HRESULT hr = db_->Prepare(sql, &prepared);
    if (FAILED(hr)) return hr;
    found = updates_.emplace(fields, std::move(prepared)).first;
  }
  *statement = &found->second;
  return S_OK;
}

// Writes only the cells marked as changed, never the object ID; with none changed it succeeds
// without touching the database, even if the row is gone.
HRESULT TableCore::Update(int64_t rowid, std::vector<Cell>& cells) {
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    if (cells.size() != definition_.fields.size()) {
      return ReportError(GDB_E_INVALID_FIELDS, u"The row's fields are not the table's");
    }
    std::vector<int> fields;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (cells[i].changed && static_cast<int>(i) != layout_->oid_index) {
        fields.push_back(static_cast<int>(i));
      }
    }
    if (fields.empty()) return S_OK;
    Statement* statement = nullptr;
    hr = UpdateStatement(fields, &statement);
    if (FAILED(hr)) return hr;
    Transactions::Unit unit(db_->Transaction());
    hr = unit.Begin();
    int parameter = 1;
    for (const int field : fields) {
      if (SUCCEEDED(hr)) hr = BindCell(*statement, parameter++, cells[field]);
    }
    // After the loop the parameter number is one past the last value, which is the place of the
    // rowid in the WHERE clause.
    if (SUCCEEDED(hr)) hr = statement->BindInteger(parameter, rowid);
    if (SUCCEEDED(hr)) hr = statement->Run();
    statement->Reset();
    // SQLite counts the rows matched, even if the new values equal the old, so zero means that no
    // row has this rowid. It must be asked before StoreShapeExtent runs statements of its own.
    if (SUCCEEDED(hr) && sqlite3_changes(db_->Handle()) == 0) {
      hr = ReportError(GDB_E_ROW_NOT_FOUND,
                       u"The row is no longer in the table " + definition_.name);
    }
    if (SUCCEEDED(hr)) hr = StoreShapeExtent(cells, false);
    if (SUCCEEDED(hr)) hr = unit.Commit();
    // The marks are cleared only after the commit, so after a failure the same cells can be
    // written again.
    if (SUCCEEDED(hr)) {
      for (Cell& cell : cells)
        cell.changed = false;
    }
    return hr;
  });
}

// Deleting a row that is not there is an error here, unlike in DeleteWhere, where matching nothing
// is a success. Neither of them shrinks the class extent.
HRESULT TableCore::Delete(int64_t rowid) {
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    if (!delete_) {
      hr = db_->Prepare(u"DELETE FROM " + TableName() + u" WHERE " + RowidName() + u" = ?",
                        &delete_);
      if (FAILED(hr)) return hr;
    }
    Transactions::Unit unit(db_->Transaction());
    hr = unit.Begin();
    if (SUCCEEDED(hr)) hr = delete_.BindInteger(1, rowid);
    if (SUCCEEDED(hr)) hr = delete_.Run();
    delete_.Reset();
    if (SUCCEEDED(hr) && sqlite3_changes(db_->Handle()) == 0) {
      hr = ReportError(GDB_E_ROW_NOT_FOUND,
                       u"The row is no longer in the table " + definition_.name);
    }
    if (SUCCEEDED(hr)) hr = unit.Commit();
    return hr;
  });
}

HRESULT TableCore::DeleteWhere(const FilterText& filter) {
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    std::u16string sql = u"DELETE FROM " + TableName();
    sql += WhereClause(filter.where);
    Transactions::Unit unit(db_->Transaction());
    hr = unit.Begin();
    if (SUCCEEDED(hr)) hr = db_->Execute(sql);
    if (SUCCEEDED(hr)) hr = unit.Commit();
    return hr;
  });
}

// Writes the changed cells to each row the filter matches. The cells may be fewer than the fields,
// the statement is not cached because its WHERE text differs from call to call, and the changed
// marks stay as they were.
HRESULT TableCore::UpdateWhere(const FilterText& filter, std::vector<Cell>& cells) {
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    std::vector<int> fields;
    for (size_t i = 0; i < cells.size() && i < definition_.fields.size(); ++i) {
      if (cells[i].changed && static_cast<int>(i) != layout_->oid_index) {
        fields.push_back(static_cast<int>(i));
      }
    }
    if (fields.empty()) return S_OK;
    std::u16string sql = u"UPDATE " + TableName() + u" SET ";
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) sql += u", ";
      sql += QuoteIdentifier(definition_.fields[fields[i]].name) + u" = ?";
    }
    sql += WhereClause(filter.where);
    Statement statement;
    hr = db_->Prepare(sql, &statement);
    Transactions::Unit unit(db_->Transaction());
    if (SUCCEEDED(hr)) hr = unit.Begin();
    int parameter = 1;
    for (const int field : fields) {
      if (SUCCEEDED(hr)) hr = BindCell(statement, parameter++, cells[field]);
    }
    if (SUCCEEDED(hr)) hr = statement.Run();
    if (SUCCEEDED(hr)) hr = StoreShapeExtent(cells, false);
    if (SUCCEEDED(hr)) hr = unit.Commit();
    return hr;
  });
}

// The new field goes last, so existing positions keep their meaning. All checks run on a copy
// before the transaction begins.
HRESULT TableCore::AddField(FieldDefinition field) {
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    ClassDefinition changed = definition_;
    // SQLite cannot add a primary key column to an existing table.
    if (field.type == kFieldOID) {
      return InvalidFields(u"An object-ID field cannot join a table that exists");
    }
    if (field.type == kFieldGeometry && definition_.ShapeIndex() >= 0) {
      return InvalidFields(u"The table has a geometry field already");
    }
    const bool hasDefault =
        field.default_value.Type() != VT_EMPTY && field.default_value.Type() != VT_NULL;
    // Existing rows need a value for the new column, and SQLite refuses to add a NOT NULL column
    // without a default other than null.
    if (!field.nullable && !hasDefault) {
      return ReportError(GDB_E_FIELD_NOT_NULLABLE,
                         u"A field that is not nullable needs a default value to join the table " +
                             definition_.name);
    }
    changed.fields.push_back(field);
    hr = CheckDefinition(changed);
    if (FAILED(hr)) return hr;
    std::u16string column;
    hr = ColumnDeclaration(field, &column);
    if (FAILED(hr)) return hr;
    Transactions::Unit unit(db_->Transaction());
    hr = unit.Begin();
    if (SUCCEEDED(hr)) hr = db_->Execute(u"ALTER TABLE " + TableName() + u" ADD COLUMN " + column);
    if (SUCCEEDED(hr)) hr = catalogue::WriteFields(*db_, changed);
    if (SUCCEEDED(hr)) hr = unit.Commit();
    if (SUCCEEDED(hr)) hr = Adopt(std::move(changed));
    return hr;
  });
}

// Removes the column, the indexes over it and its catalogue entry in one unit. Fields after it
// move down by one position, so Adopt builds a new layout and drops the statements.
HRESULT TableCore::DeleteField(std::u16string_view name) {
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    const int index = FindField(name);
    if (index < 0) {
      return ReportError(GDB_E_FIELD_NOT_FOUND, u"The table " + definition_.name +
                                                    u" has no field " + std::u16string(name));
    }
    if (index == layout_->oid_index) {
      return InvalidFields(u"The object-ID field cannot leave its table");
    }
    if (definition_.fields.size() == 1) return InvalidFields(u"A table keeps at least one field");
    ClassDefinition changed = definition_;
    // Copied before the erase, as the loop and the ALTER TABLE below still need the table's own
    // spelling of the name.
    const std::u16string fieldName = changed.fields[index].name;
    changed.fields.erase(changed.fields.begin() + index);
    Transactions::Unit unit(db_->Transaction());
    hr = unit.Begin();
    // Indexes over the field go with it.
    for (auto it = changed.indexes.begin(); SUCCEEDED(hr) && it != changed.indexes.end();) {
      const bool uses =
          std::any_of(it->fields.begin(), it->fields.end(),
                      [&](const std::u16string& f) { return com::EqualsNoCase(f, fieldName); });
      // An index over several fields goes as a whole if one of them is the deleted field: dropping
      // CITY also drops an index over NAME and CITY. This must come first, since SQLite refuses to
      // drop an indexed column.
      if (!uses) {
        ++it;
        continue;
      }
      hr = db_->Execute(u"DROP INDEX " +
                        QuoteIdentifier(catalogue::IndexTableName(changed.id, it->name)));
      it = changed.indexes.erase(it);
    }
    if (SUCCEEDED(hr)) {
      hr = db_->Execute(u"ALTER TABLE " + TableName() + u" DROP COLUMN " +
                        QuoteIdentifier(fieldName));
    }
    if (SUCCEEDED(hr)) hr = catalogue::WriteFields(*db_, changed);
    if (SUCCEEDED(hr)) hr = catalogue::WriteIndexes(*db_, changed);
    if (SUCCEEDED(hr)) hr = unit.Commit();
    if (SUCCEEDED(hr)) hr = Adopt(std::move(changed));
    return hr;
  });
}

// Index names must be unique within the table, in any letter case. A unique index over values that
// already repeat fails in CreateIndex, before anything is committed.
HRESULT TableCore::AddIndex(IndexDefinition index) {
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    if (index.name.empty()) return ReportError(E_INVALIDARG, u"An index needs a name");
    if (index.fields.empty()) return ReportError(E_INVALIDARG, u"An index needs fields");
    for (const IndexDefinition& existing : definition_.indexes) {
      if (com::EqualsNoCase(existing.name, index.name)) {
        return ReportError(E_INVALIDARG, u"The table has an index named " + index.name);
      }
    }
    for (std::u16string& field : index.fields) {
      const int found = FindField(field);
      if (found < 0) {
        return ReportError(GDB_E_FIELD_NOT_FOUND,
                           u"The table " + definition_.name + u" has no field " + field);
      }
      // The caller's spelling is replaced by the table's, so the catalogue and the SQL use the
      // same name.
      field = definition_.fields[found].name;
    }
    ClassDefinition changed = definition_;
    changed.indexes.push_back(index);
    Transactions::Unit unit(db_->Transaction());
    hr = unit.Begin();
    if (SUCCEEDED(hr)) hr = CreateIndex(*db_, changed, index);
    if (SUCCEEDED(hr)) hr = catalogue::WriteIndexes(*db_, changed);
    if (SUCCEEDED(hr)) hr = unit.Commit();
    if (SUCCEEDED(hr)) hr = Adopt(std::move(changed));
    return hr;
  });
}

HRESULT TableCore::DeleteIndex(std::u16string_view name) {
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    ClassDefinition changed = definition_;
    const auto found = std::find_if(
        changed.indexes.begin(), changed.indexes.end(),
        [&](const IndexDefinition& index) { return com::EqualsNoCase(index.name, name); });
    if (found == changed.indexes.end()) {
      return ReportError(E_INVALIDARG, u"The table has no index named " + std::u16string(name));
    }
    // Worked out before the erase, which makes found invalid.
    const std::u16string physical = catalogue::IndexTableName(changed.id, found->name);
    changed.indexes.erase(found);
    Transactions::Unit unit(db_->Transaction());
    hr = unit.Begin();
    if (SUCCEEDED(hr)) hr = db_->Execute(u"DROP INDEX " + QuoteIdentifier(physical));
    if (SUCCEEDED(hr)) hr = catalogue::WriteIndexes(*db_, changed);
    if (SUCCEEDED(hr)) hr = unit.Commit();
    if (SUCCEEDED(hr)) hr = Adopt(std::move(changed));
    return hr;
  });
}

// An identical name is a success with no work. CheckNewName is skipped for a change of case alone
// because its lookup ignores case and would find this very table. Indexes need no step of their
// own: SQLite carries them along, and their names come from the class id, not the table name.
HRESULT TableCore::Rename(std::u16string_view name) {
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    if (name == definition_.name) return S_OK;
    Transactions::Unit unit(db_->Transaction());
    hr = unit.Begin();
    // A change of letter case alone renames the table to itself for SQLite.
    if (SUCCEEDED(hr) && !com::EqualsNoCase(name, definition_.name)) hr = CheckNewName(*db_, name);
    if (SUCCEEDED(hr)) {
      hr = db_->Execute(u"ALTER TABLE " + TableName() + u" RENAME TO " + QuoteIdentifier(name));
    }
    if (SUCCEEDED(hr)) hr = catalogue::WriteName(*db_, definition_.id, name);
    if (SUCCEEDED(hr)) hr = unit.Commit();
    if (FAILED(hr)) return hr;
    ClassDefinition changed = definition_;
    changed.name.assign(name);
    hr = Adopt(std::move(changed));
    // The fields are the same, so Adopt has kept the statements, but their SQL still names the old
    // table.
    DropStatements();
    return hr;
  });
}

// Afterwards the core stays usable as an object, but Refresh makes its operations answer that the
// table is gone. If an enclosing transaction is rolled back, the rollback count changes, and
// Refresh finds the class in the catalogue and clears dropped_.
HRESULT TableCore::Drop() {
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    insert_ = Statement();
    delete_ = Statement();
    updates_.clear();
    Transactions::Unit unit(db_->Transaction());
    hr = unit.Begin();
    if (SUCCEEDED(hr)) hr = db_->Execute(u"DROP TABLE " + TableName());
    if (SUCCEEDED(hr)) hr = catalogue::DeleteClass(*db_, definition_.id);
    if (SUCCEEDED(hr)) hr = unit.Commit();
    if (SUCCEEDED(hr)) dropped_ = true;
    return hr;
  });
}

// Changes only the catalogue entry: stored shapes keep their coordinates and are not projected. As
// names and types stay equal, Adopt keeps the layout version and the statements but makes new
// field objects that carry the reference.
HRESULT TableCore::AlterSpatialReference(ISpatialReference* reference) {
  HRESULT hr = Refresh();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    const int shape = definition_.ShapeIndex();
    if (shape < 0) return ReportError(E_FAIL, u"The table has no geometry field");
    ClassDefinition changed = definition_;
    changed.fields[shape].spatial_reference.Assign(reference);
    Transactions::Unit unit(db_->Transaction());
    hr = unit.Begin();
    if (SUCCEEDED(hr)) hr = catalogue::WriteFields(*db_, changed);
    if (SUCCEEDED(hr)) hr = unit.Commit();
    if (SUCCEEDED(hr)) hr = Adopt(std::move(changed));
    return hr;
  });
}

// The extent only grows. With {0, 0, 10, 10} held, the envelope {5, 5, 12, 8} gives {0, 0, 12,
// 10}. No unit is begun here; the row writes call it inside their own unit or batch.
HRESULT TableCore::ExpandExtent(const WKSEnvelope& envelope) {
  HRESULT hr = Refresh();
  if (FAILED(hr) || IsEmptyEnvelope(envelope)) return hr;
  WKSEnvelope grown = definition_.extent;
  // An empty extent is replaced, not merged, since its coordinates are no real bounds for min and
  // max.
  if (IsEmptyEnvelope(grown)) {
    grown = envelope;
  } else {
    grown = {std::min(grown.XMin, envelope.XMin), std::min(grown.YMin, envelope.YMin),
             std::max(grown.XMax, envelope.XMax), std::max(grown.YMax, envelope.YMax)};
  }
  const WKSEnvelope& held = definition_.extent;
  // Most shapes added to a filled class can lie within its extent, and the catalogue is then not
  // written for each row.
  if (!IsEmptyEnvelope(held) && grown.XMin == held.XMin && grown.YMin == held.YMin &&
      grown.XMax == held.XMax && grown.YMax == held.YMax) {
    return S_OK;
  }
  hr = catalogue::WriteExtent(*db_, definition_.id, grown);
  // Changed in place, without Adopt, as the layout does not hold the extent. If the transaction is
  // rolled back later, Refresh reads the stored value again.
  if (SUCCEEDED(hr)) definition_.extent = grown;
  return hr;
}

}  // namespace host::geodatabase
