// The core of one table or feature class on one connection: its definition,
// its prepared statements, and every read and write of its rows and schema.
// Table objects, rows and cursors of the class share it.
//
// The class is a SQLite table of the same name whose columns are its fields, in
// their order. The object-ID field, when there is one, is the table's INTEGER
// PRIMARY KEY, numbered without reuse; without one the table keeps SQLite's
// hidden rowid, which stays out of the fields and only tells rows apart.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/geodatabase/cell.h"
#include "host/geodatabase/class_definition.h"
#include "host/geodatabase/database.h"
#include "host/geodatabase/query_filter.h"
#include "host/geodatabase/statement.h"

namespace host::geodatabase {

// The fields of rows, as a table had them when the rows were made.
struct RowLayout {
  std::vector<FieldDefinition> fields;
  ComPtr<IFields> field_set;  // field objects of the definitions
  int oid_index = -1;
  int shape_index = -1;
  // The table whose rows these are (null for a query), and the version of its
  // fields: it changes when a field comes, goes or changes its name or type, and
  // not when only a property of a field (an alias, a spatial reference) changes.
  const void* owner = nullptr;
  uint64_t version = 0;
};

// True when rows of one layout can be written as rows of the other.
inline bool SameFieldsAs(const RowLayout& a, const RowLayout& b) {
  return &a == &b || (a.owner && a.owner == b.owner && a.version == b.version);
}

// A statement that reads rows, and what each of its columns fills.
struct RowReader {
  Statement statement;
  bool has_rowid = false;               // column 0 is the row's rowid
  int oid_field = -1;                   // the field that takes the rowid, or -1
  std::vector<int> column_fields;       // the field each further column fills, in order
  std::vector<FieldType> column_types;  // the type of each such field (reading is faster
                                        // when it is known); empty: read what SQLite holds
  std::vector<bool> loaded;             // per field: whether the statement reads it
  uint64_t generation = 0;              // of a row read: the core's statements it was made with

  // Fills `cells` (one per field) from the statement's current row.
  void Fill(std::vector<Cell>* cells, int64_t* rowid) const;
};

class TableCore {
 public:
  // The core of an existing class (the one this connection already has when
  // there is one).
  static HRESULT Open(const std::shared_ptr<Database>& db, LONG id,
                      std::shared_ptr<TableCore>* out);
  // Creates the SQLite table and its catalogue entry (the definition gets its ID).
  static HRESULT Create(const std::shared_ptr<Database>& db, ClassDefinition definition,
                        std::shared_ptr<TableCore>* out);
  // GDB_E_INVALID_FIELDS with a description unless the fields can make a class.
  static HRESULT CheckDefinition(const ClassDefinition& definition);
  // `code` with a description unless its rows can be told apart: by the
  // object-ID field, or else by one of SQLite's rowid names that no field takes.
  // A class read from a file is held to it as well, so that no write of a row
  // reaches others.
  static HRESULT CheckRowIdentity(const ClassDefinition& definition, HRESULT code);

  TableCore(const TableCore&) = delete;
  TableCore& operator=(const TableCore&) = delete;

  // Reads the definition again when changes were taken back since it was read;
  // GDB_E_TABLE_NOT_FOUND once the class no longer exists.
  HRESULT Refresh();

  const ClassDefinition& Definition() const { return definition_; }
  const std::shared_ptr<const RowLayout>& Layout() const { return layout_; }
  const std::shared_ptr<Database>& Db() const { return db_; }
  bool HasOid() const { return layout_->oid_index >= 0; }
  int FindField(std::u16string_view name) const;

  // Reading rows.
  HRESULT PrepareSearch(const FilterText& filter, RowReader* reader);
  // A reader of whole rows by rowid (parameter 1). Reading one row after
  // another prepares the statement once: a cursor done with it gives it back.
  HRESULT PrepareRowRead(RowReader* reader);
  void ReturnRowRead(RowReader* reader);
  HRESULT Count(const FilterText& filter, LONG* count);
  HRESULT SelectRowids(const FilterText& filter, std::vector<int64_t>* rowids);

  // Writing rows. A buffered insert joins the open transaction (or opens one that
  // a flush commits); any other write is atomic and, outside an edit session,
  // durable when it returns.
  enum class Durability { kBuffered, kImmediate };
  HRESULT Insert(const std::vector<Cell>& cells, Durability durability, int64_t* rowid);
  // Writes the cells that changed; S_OK when none did.
  HRESULT Update(int64_t rowid, std::vector<Cell>& cells);
  HRESULT Delete(int64_t rowid);
  HRESULT DeleteWhere(const FilterText& filter);
  HRESULT UpdateWhere(const FilterText& filter, std::vector<Cell>& cells);

  // The schema.
  HRESULT AddField(FieldDefinition field);
  HRESULT DeleteField(std::u16string_view name);
  HRESULT AddIndex(IndexDefinition index);
  HRESULT DeleteIndex(std::u16string_view name);
  HRESULT Rename(std::u16string_view name);
  HRESULT Drop();
  HRESULT AlterSpatialReference(ISpatialReference* reference);
  HRESULT ExpandExtent(const WKSEnvelope& envelope);

 private:
  explicit TableCore(std::shared_ptr<Database> db);

  // A core holding the definition, remembered by the database.
  static HRESULT Make(const std::shared_ptr<Database>& db, ClassDefinition definition,
                      std::shared_ptr<TableCore>* out);
  // Holds the definition and the layout of its rows; on a failure what was held
  // stays and is read again at the next use.
  HRESULT Adopt(ClassDefinition definition);
  // The SQL name by which rows are told apart: the object-ID field, else the
  // first of SQLite's rowid names that no field takes.
  std::u16string RowidName() const;
  std::u16string TableName() const;
  std::u16string ColumnList(const std::vector<int>& fields) const;
  HRESULT UpdateStatement(const std::vector<int>& fields, Statement** statement);
  // Widens the extent to the shape of the cells (only when it changed, unless `all`).
  HRESULT StoreShapeExtent(const std::vector<Cell>& cells, bool all);
  HRESULT Gone() const;

  std::shared_ptr<Database> db_;
  ClassDefinition definition_;
  std::shared_ptr<const RowLayout> layout_;
  // The rollback count when the definition was read; kReadAgain makes the next
  // use read it again.
  static constexpr uint64_t kReadAgain = UINT64_MAX;
  uint64_t read_at_rollback_ = kReadAgain;
  bool dropped_ = false;
  Statement insert_;
  Statement delete_;
  std::map<std::vector<int>, Statement> updates_;
  Statement row_read_;  // given back, for the next row read
  // Counts the times the kept statements were dropped for a change of the
  // table's fields or name: a row read made before comes back to nothing.
  uint64_t statement_generation_ = 0;
  // Drops the kept statements.
  void DropStatements();
};

// The SQLite type a field's column is declared with, which gives the column its
// affinity: INTEGER, REAL, TEXT or BLOB.
const char16_t* SqlType(FieldType type);
// The SQLite column declaration of a field: type, NOT NULL and DEFAULT.
HRESULT ColumnDeclaration(const FieldDefinition& field, std::u16string* declaration);

}  // namespace host::geodatabase
