// The rules for statements that callers write whole (IWorkspace::ExecuteSQL and
// the private SQL door), kept by the connection's authorizer.
//
// The geodatabase owns the connection's transactions: its edit sessions, edit
// operations and callers' transactions stand on BEGIN, COMMIT, ROLLBACK and
// savepoints of its own, and a statement that ended or opened one behind them
// would commit unsaved edits or leave the levels out of step. So a caller's
// statement that begins or ends a transaction or a savepoint (BEGIN, COMMIT,
// END, ROLLBACK, SAVEPOINT, RELEASE) is refused when it is prepared, and a
// statement prepared for reading must be one that SQLite reports as read-only.
//
// The authorizer is installed once, when the connection opens, and only judges
// while a caller's statement is being prepared; the geodatabase's own statements
// pass untouched.
#pragma once

#include <sqlite3.h>

#include <string_view>

#include "com/types.h"
#include "host/geodatabase/statement.h"

namespace host::geodatabase {

enum class CallerStatement {
  kReads,  // reads only: SQLite reports it read-only
  kAny,    // reads or writes
};

class CallerStatementRules {
 public:
  // Installs the authorizer on the connection. Its owner takes it off again
  // (sqlite3_set_authorizer with null) before this object goes.
  explicit CallerStatementRules(sqlite3* db);
  CallerStatementRules(const CallerStatementRules&) = delete;
  CallerStatementRules& operator=(const CallerStatementRules&) = delete;

  // Prepares one statement written by a caller; E_INVALIDARG with a description
  // for a statement the rules refuse.
  HRESULT Prepare(std::u16string_view sql, CallerStatement kind, Statement* out);

 private:
  static int Authorize(void* rules, int action, const char*, const char*, const char*, const char*);

  sqlite3* db_;
  bool judging_ = false;  // a caller's statement is being prepared
  bool refused_ = false;  // the authorizer refused a part of it
};

}  // namespace host::geodatabase
