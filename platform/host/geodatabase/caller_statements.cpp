/*
 * Judges SQL written by callers while SQLite compiles it. Prepare sets the rule and switches
 * judging on; SQLite then calls Authorize for each action it meets, which asks Allows and has
 * Refuse note the first action denied. Back in Prepare, a noted refusal becomes the error, and for
 * the two reading kinds the finished statement must also be read-only. Both directions share the
 * members of one object, so it serves one Prepare at a time.
 */
#include "host/geodatabase/caller_statements.h"

#include "com/text.h"
#include "host/geodatabase/error_report.h"

namespace host::geodatabase {

namespace {

// The SQL words of the actions an authorizer is asked about.
const char16_t* ActionName(int action) {
  // Temporary objects share the words of ordinary ones. Reading actions have no case, since the
  // query rule lets them through before a name is needed.
  switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
      return u"CREATE INDEX";
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
      return u"CREATE TABLE";
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
      return u"CREATE TRIGGER";
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
      return u"CREATE VIEW";
    case SQLITE_CREATE_VTABLE:
      return u"CREATE VIRTUAL TABLE";
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
      return u"DROP INDEX";
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
      return u"DROP TABLE";
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
      return u"DROP TRIGGER";
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
      return u"DROP VIEW";
    case SQLITE_DROP_VTABLE:
      return u"DROP VIRTUAL TABLE";
    case SQLITE_ALTER_TABLE:
      return u"ALTER TABLE";
    case SQLITE_INSERT:
      return u"INSERT";
    case SQLITE_UPDATE:
      return u"UPDATE";
    case SQLITE_DELETE:
      return u"DELETE";
    case SQLITE_TRANSACTION:
      return u"a transaction";
    case SQLITE_SAVEPOINT:
      return u"SAVEPOINT";
    case SQLITE_ATTACH:
      return u"ATTACH";
    case SQLITE_DETACH:
      return u"DETACH";
    case SQLITE_PRAGMA:
      return u"PRAGMA";
    case SQLITE_REINDEX:
      return u"REINDEX";
    case SQLITE_ANALYZE:
      return u"ANALYZE";
    default:
      return u"an action that is not reading";
  }
}

}  // namespace

// SQLite keeps the raw pointer to this object and hands it back on each call, so the object must
// stay at its address while the authorizer is installed.
CallerStatementRules::CallerStatementRules(sqlite3* db) : db_(db) {
  sqlite3_set_authorizer(db_, &CallerStatementRules::Authorize, this);
}

int CallerStatementRules::Authorize(void* data, int action, const char* object, const char*,
                                    const char*, const char*) {
  auto* rules = static_cast<CallerStatementRules*>(data);
  // With judging off each action passes. SQLITE_DENY makes the whole compilation fail, whereas
  // SQLITE_IGNORE would let the statement through with parts of it changed.
  if (!rules->judging_ || rules->Allows(action)) return SQLITE_OK;
  rules->Refuse(action, object);
  return SQLITE_DENY;
}

// For a query this is a list of what may pass, so an action code unknown here is refused. For the
// other kinds only transactions and savepoints are held back; a write under kReads passes here and
// is caught by the read-only test in Prepare.
bool CallerStatementRules::Allows(int action) const {
  if (kind_ == CallerStatement::kQuery) {
    switch (action) {
      case SQLITE_SELECT:
      case SQLITE_READ:
      case SQLITE_FUNCTION:
      case SQLITE_RECURSIVE:
        return true;
      default:
        return false;
    }
  }
  // SQLITE_TRANSACTION covers BEGIN, COMMIT, END and ROLLBACK; SQLITE_SAVEPOINT
  // covers SAVEPOINT, RELEASE and ROLLBACK TO.
  return action != SQLITE_TRANSACTION && action != SQLITE_SAVEPOINT;
}

// Runs inside a callback from SQLite's C code, which no exception may cross; hence noexcept and
// the catch around the text building.
void CallerStatementRules::Refuse(int action, const char* object) noexcept {
  if (refused_) return;
  // Set before any text is built, so that running out of memory cannot lose the refusal.
  refused_ = true;
  try {
    // SQLite passes null where an action has no object, and a string_view must not be built from
    // null.
    const std::string_view name = object ? object : "";
    if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) &&
        name.substr(0, 7) == "sqlite_") {
      // SQLite asks first for the change of its schema table that a statement
      // such as DROP TABLE makes.
      asked_ = u"a change of the schema";
      return;
    }
    // For example, DELETE on Parcels gives DELETE "Parcels", and BEGIN in a query gives a
    // transaction "BEGIN".
    asked_ = ActionName(action);
    if (!name.empty()) asked_ += u" \"" + com::Utf8ToUtf16(name) + u"\"";
  } catch (...) {
    asked_.clear();  // without room for the text the refusal still stands
  }
}

HRESULT CallerStatementRules::ReportRefusal() const {
  if (kind_ != CallerStatement::kQuery) {
    return ReportError(E_INVALIDARG,
                       u"A statement that begins or ends a transaction or a savepoint cannot run "
                       u"here: the workspace's edit sessions and transactions own them");
  }
  // The message belongs to the latest failed call on the connection, so it is read before anything
  // else runs there.
  const char* reason = sqlite3_errmsg(db_);
  return ReportError(E_ACCESSDENIED, com::Utf8ToUtf16(reason ? reason : "not authorized") +
                                         u": a query may only read, and this one asks for " +
                                         asked_);
}

HRESULT CallerStatementRules::Prepare(std::u16string_view sql, CallerStatement kind,
                                      Statement* out) {
  // Judging ends on every way out, so the geodatabase's own statements that
  // follow are never judged.
  struct Judging {
    explicit Judging(bool& flag) : flag_(flag) { flag_ = true; }
    ~Judging() { flag_ = false; }
    bool& flag_;
  };
  // The callback reads and writes these during the compilation below, so what an earlier statement
  // left must be cleared first.
  kind_ = kind;
  refused_ = false;
  asked_.clear();
  HRESULT hr = S_OK;
  {
    const Judging judging(judging_);
    hr = Statement::Prepare(db_, sql, out);
  }
  // Tested before hr, because a denied compilation also fails by itself and would give only
  // SQLite's general message.
  if (refused_) {
    *out = Statement();
    return ReportRefusal();
  }
  if (FAILED(hr) || kind == CallerStatement::kAny) return hr;
  // What the query rule lets through does not write; this says so twice.
  if (!sqlite3_stmt_readonly(out->Get())) {
    *out = Statement();
    return kind == CallerStatement::kQuery
               ? ReportError(E_ACCESSDENIED, u"A query may only read, and this one would write")
               : ReportError(E_INVALIDARG,
                             u"Only a statement that reads can run here; this one writes");
  }
  return S_OK;
}

}  // namespace host::geodatabase
