// The rules for statements that callers write whole (IWorkspace::ExecuteSQL, the
// private SQL door and the query door), kept by the connection's authorizer.
//
// The geodatabase owns the connection's transactions: its edit sessions, edit
// operations and callers' transactions stand on BEGIN, COMMIT, ROLLBACK and
// savepoints of its own, and a statement that ended or opened one behind them
// would commit unsaved edits or leave the levels out of step. So a caller's
// statement that begins or ends a transaction or a savepoint (BEGIN, COMMIT,
// END, ROLLBACK, SAVEPOINT, RELEASE) is refused when it is prepared, and a
// statement prepared for reading must be one that SQLite reports as read-only.
//
// A query whose text comes from outside (a class query kept in a dataset file
// that anyone may hand over) must not change a file or open another. SQLite
// counts ATTACH, DETACH and PRAGMA as read-only, so its read-only flag alone is
// not enough: such a query is judged under the strictest rule, which allows
// reading tables and calling functions and nothing else.
//
// SQLite keeps one authorizer per connection. It is installed once, when the
// connection opens, and only judges while a caller's statement is being
// prepared, by the rule of that statement's kind; the geodatabase's own
// statements pass untouched.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "com/types.h"
#include "host/geodatabase/statement.h"

namespace host::geodatabase {

enum class CallerStatement {
  kReads,  // reads only: SQLite reports it read-only
  kAny,    // reads or writes
  kQuery,  // a query from outside: reads tables and calls functions, nothing else
};

class CallerStatementRules {
 public:
  // Installs the authorizer on the connection. Its owner takes it off again
  // (sqlite3_set_authorizer with null) before this object goes.
  explicit CallerStatementRules(sqlite3* db);
  CallerStatementRules(const CallerStatementRules&) = delete;
  CallerStatementRules& operator=(const CallerStatementRules&) = delete;

  // Prepares one statement written by a caller. A statement the rules refuse
  // answers E_INVALIDARG with a description; for kQuery it answers
  // E_ACCESSDENIED, the description giving SQLite's reason and what the
  // statement asked for.
  HRESULT Prepare(std::u16string_view sql, CallerStatement kind, Statement* out);

 private:
  static int Authorize(void* rules, int action, const char* object, const char*, const char*,
                       const char*);
  // Whether the rule of the statement being prepared allows `action`.
  bool Allows(int action) const;
  // Keeps the first refused action, as the description names it.
  void Refuse(int action, const char* object) noexcept;
  HRESULT ReportRefusal() const;

  sqlite3* db_;
  bool judging_ = false;  // a caller's statement is being prepared
  CallerStatement kind_ = CallerStatement::kAny;
  bool refused_ = false;  // the authorizer refused a part of it
  std::u16string asked_;  // what the refused part asked for, such as `DELETE "Parcels"`
};

}  // namespace host::geodatabase
