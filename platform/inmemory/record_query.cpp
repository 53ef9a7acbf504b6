/*
 * Runs a where clause by letting SQLite read the records through a virtual table. Select refuses
 * comments, has Connect open or reuse an in-memory database, then steps a SELECT of rowids and
 * collects them as object IDs. While it steps, SQLite calls back into the functions of kModule:
 * BestIndex picks a lookup or a scan, Filter starts it, and Next, Eof, Column and Rowid read the
 * current record. They reach the records and the layout through the RecordQuery given to the
 * module, so the layout has to be set before the table is created.
 */
#include "inmemory/record_query.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "com/text.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/sql_text.h"
#include "host/geodatabase/table_core.h"
#include "inmemory/record.h"
#include "inmemory/value_form.h"

namespace inmemory {

using host::geodatabase::ReportError;
using host::geodatabase::ReportSqliteError;

namespace {

constexpr char kModuleName[] = "records";
constexpr char16_t kTableName[] = u"records";

// The virtual table and its cursor.

struct Table {
  // SQLite hands back a pointer to base, which is cast to the whole struct, so base has to stay
  // the first member. The same holds for Cursor.
  sqlite3_vtab base{};
  RecordQuery* query = nullptr;
};

struct Cursor {
  sqlite3_vtab_cursor base{};
  RecordQuery* query = nullptr;
  std::unique_ptr<RecordList::Walk> walk;  // null for a lookup by object ID
  Record* current = nullptr;
};

RecordQuery* QueryOf(sqlite3_vtab* table) {
  return reinterpret_cast<Table*>(table)->query;
}
Cursor* CursorOf(sqlite3_vtab_cursor* cursor) {
  return reinterpret_cast<Cursor*>(cursor);
}

int Connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
  auto* query = static_cast<RecordQuery*>(aux);
  const RecordLayout& layout = query->Layout();
  // Columns are declared in field order, so that the column number SQLite passes to Column is the
  // field's index in the layout.
  std::u16string schema = u"CREATE TABLE x(";
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    if (i) schema += u", ";
    schema += host::geodatabase::QuoteIdentifier(layout.fields[i].name) + u" " +
              host::geodatabase::SqlType(layout.fields[i].type);
  }
  schema += u")";
  const int rc = sqlite3_declare_vtab(db, com::Utf16ToUtf8(schema).c_str());
  if (rc != SQLITE_OK) return rc;
  auto* table = new (std::nothrow) Table;
  if (!table) return SQLITE_NOMEM;
  table->query = query;
  *out = &table->base;
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table) {
  delete reinterpret_cast<Table*>(table);
  return SQLITE_OK;
}

constexpr int kScanAll = 0;
constexpr int kLookUpOid = 1;

int BestIndex(sqlite3_vtab* table, sqlite3_index_info* info) {
  const int oidColumn = QueryOf(table)->Layout().oid_index;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& constraint = info->aConstraint[i];
    // SQLite gives the rowid as column -1; the object-ID field is the same number under its own
    // name.
    const bool onOid =
        constraint.iColumn == -1 || (oidColumn >= 0 && constraint.iColumn == oidColumn);
    if (constraint.usable && onOid && constraint.op == SQLITE_INDEX_CONSTRAINT_EQ) {
      // SQLite checks the equality again on the record found, with its own rules.
      info->aConstraintUsage[i].argvIndex = 1;
      // With argvIndex 1 the compared value reaches Filter as argv[0], and idxNum comes back there
      // to tell which way was chosen.
      info->idxNum = kLookUpOid;
      info->estimatedCost = 1;
      info->estimatedRows = 1;
      info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
      return SQLITE_OK;
    }
  }
  info->idxNum = kScanAll;
  info->estimatedRows = QueryOf(table)->Records().Count();
  // The added 1 gives a scan of an empty class a cost of 1 instead of 0.
  info->estimatedCost = static_cast<double>(info->estimatedRows) + 1;
  return SQLITE_OK;
}

int Open(sqlite3_vtab* table, sqlite3_vtab_cursor** out) {
  auto* cursor = new (std::nothrow) Cursor;
  if (!cursor) return SQLITE_NOMEM;
  cursor->query = QueryOf(table);
  *out = &cursor->base;
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
  delete CursorOf(cursor);
  return SQLITE_OK;
}

// The object ID a value stands for, when it stands for one.
bool OidOf(sqlite3_value* value, LONG* oid) {
  // Text that reads as a number counts as that number. 12.0 gives object ID 12, while 12.5 gives
  // none; 4294967297 narrows to 1, which differs from it, so it gives none either. NULL and blobs
  // fall to the default, and the lookup then finds nothing.
  switch (sqlite3_value_numeric_type(value)) {
    case SQLITE_INTEGER: {
      const sqlite3_int64 number = sqlite3_value_int64(value);
      *oid = static_cast<LONG>(number);
      return number == *oid;
    }
    case SQLITE_FLOAT: {
      const double number = sqlite3_value_double(value);
      // Written as a negated range test so that a NaN fails it too, before the cast to LONG.
      if (!(number >= INT32_MIN && number <= INT32_MAX) || std::floor(number) != number)
        return false;
      *oid = static_cast<LONG>(number);
      return true;
    }
    default:
      return false;
  }
}

int Filter(sqlite3_vtab_cursor* base, int idxNum, const char*, int argc, sqlite3_value** argv) {
  Cursor* cursor = CursorOf(base);
  RecordList& records = cursor->query->Records();
  // SQLite may call this again on the same cursor, as for the inner table of a join, so the state
  // of the previous run goes first.
  cursor->walk.reset();
  cursor->current = nullptr;
  if (idxNum == kLookUpOid && argc == 1) {
    LONG oid = 0;
    if (OidOf(argv[0], &oid)) cursor->current = records.Find(oid);
    return SQLITE_OK;
  }
  cursor->walk = std::make_unique<RecordList::Walk>(records);
  cursor->current = cursor->walk->Next();
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* base) {
  Cursor* cursor = CursorOf(base);
  // A lookup has one record at most, so without a walk the next step is the end.
  cursor->current = cursor->walk ? cursor->walk->Next() : nullptr;
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* cursor) {
  return CursorOf(cursor)->current == nullptr;
}

int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
  Cursor* cursor = CursorOf(base);
  const Record& record = *cursor->current;
  const RecordLayout& layout = cursor->query->Layout();
  // The object ID and the binding are read from the record itself, because its values hold only
  // VT_NULL at those two fields.
  if (column == layout.oid_index) {
    sqlite3_result_int(context, record.Oid());
  } else if (column == layout.binding_index) {
    if (record.Binding()) {
      const uint64_t bits = record.Binding();
      // SQLITE_TRANSIENT makes SQLite copy the bytes at once; bits is a local that is gone after
      // this block.
      sqlite3_result_blob(context, &bits, sizeof bits, SQLITE_TRANSIENT);
    } else {
      sqlite3_result_null(context);
    }
  } else {
    SqlResult(context, record.Values().Peek(static_cast<size_t>(column)));
  }
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
  *rowid = CursorOf(cursor)->current->Oid();
  return SQLITE_OK;
}

// The table has no storage of its own to set up or remove, so creating is the same as connecting
// and destroying the same as disconnecting. Entries not set here stay null; without xUpdate SQLite
// treats the table as read-only.
sqlite3_module MakeModule() {
  sqlite3_module module{};
  module.iVersion = 1;
  module.xCreate = &Connect;
  module.xConnect = &Connect;
  module.xBestIndex = &BestIndex;
  module.xDisconnect = &Disconnect;
  module.xDestroy = &Disconnect;
  module.xOpen = &Open;
  module.xClose = &Close;
  module.xFilter = &Filter;
  module.xNext = &Next;
  module.xEof = &Eof;
  module.xColumn = &Column;
  module.xRowid = &Rowid;
  return module;
}

const sqlite3_module kModule = MakeModule();

}  // namespace

// Empty text is blank too. Select also uses this on what SQLite left unparsed after the first
// statement.
bool IsBlankClause(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
  });
}

// A doubled quote needs no case of its own: in 'it''s -- x' the second quote closes the literal
// and the third opens it again, so the dashes still count as inside. Outside quotes 5--3 is taken
// as a comment, while 5 - -3 is not.
bool HasSqlComment(std::u16string_view text) {
  char16_t closing = 0;  // the quote that ends the literal or name we are in
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (closing) {
      if (unit == closing) closing = 0;
      continue;
    }
    const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
    switch (unit) {
      case u'\'':
      case u'"':
      case u'`':
        closing = unit;
        break;
      case u'[':
        closing = u']';
        break;
      case u'-':
        if (next == u'-') return true;
        break;
      case u'/':
        if (next == u'*') return true;
        break;
      default:
        break;
    }
  }
  return false;
}

RecordQuery::~RecordQuery() {
  Close();
}

void RecordQuery::Close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  connected_version_ = 0;
}

HRESULT RecordQuery::Connect(const RecordLayout& layout) {
  // Set before anything else, since CREATE VIRTUAL TABLE below calls the module's Connect, which
  // reads Layout(). It is also renewed when the connection is reused, as the caller may pass
  // another layout object of the same version.
  layout_ = &layout;
  // The declared columns depend on the layout alone, so the connection serves until the version
  // changes; records added or deleted need no new one.
  if (db_ && connected_version_ == layout.version) return S_OK;
  Close();
  int rc = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_create_module_v2(db_, kModuleName, &kModule, this, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_exec(db_, "CREATE VIRTUAL TABLE temp.records USING records", nullptr, nullptr,
                      nullptr);
  }
  if (rc != SQLITE_OK) {
    // The error is reported before Close, because SQLite's message belongs to the connection. A
    // null db_ means that SQLite could not even allocate one.
    const HRESULT hr =
        db_ ? ReportSqliteError(db_, rc, u"The records cannot be queried") : E_OUTOFMEMORY;
    Close();
    return hr;
  }
  connected_version_ = layout.version;
  return S_OK;
}

HRESULT RecordQuery::Select(std::u16string_view where, const RecordLayout& layout,
                            std::vector<LONG>* oids) {
  oids->clear();
  // The clause is put between parentheses, and a trailing -- would swallow the closing one.
  if (HasSqlComment(where)) {
    return ReportError(E_INVALIDARG, u"A where clause cannot hold comments");
  }
  HRESULT hr = Connect(layout);
  if (FAILED(hr)) return hr;
  return host::geodatabase::Guarded([&] {
    const std::u16string sql = u"SELECT rowid FROM temp." + std::u16string(kTableName) +
                               u" WHERE (" + std::u16string(where) + u")";
    sqlite3_stmt* statement = nullptr;
    const void* tail = nullptr;
    // The length is given in bytes, not in UTF-16 units.
    int rc = sqlite3_prepare16_v3(db_, sql.data(), static_cast<int>(sql.size() * sizeof(char16_t)),
                                  0, &statement, &tail);
    if (rc != SQLITE_OK) return ReportSqliteError(db_, rc, u"The where clause cannot be run");
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, &sqlite3_finalize);
    const auto* rest = static_cast<const char16_t*>(tail);
    // SQLite compiles the first statement only and points tail just past it. The clause 1); SELECT
    // (2 would leave " SELECT (2)" there and is refused before any step is run.
    if (!IsBlankClause({rest, static_cast<size_t>(sql.data() + sql.size() - rest)})) {
      return ReportError(E_INVALIDARG, u"A where clause is one condition, not a statement");
    }
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      oids->push_back(static_cast<LONG>(sqlite3_column_int64(statement, 0)));
    }
    // A loop ended by anything but SQLITE_DONE is a failure; oids then still holds the IDs read
    // before it.
    if (rc != SQLITE_DONE) return ReportSqliteError(db_, rc, u"The where clause cannot be run");
    return S_OK;
  });
}

}  // namespace inmemory
