#include "host/geodatabase/caller_statements.h"

#include "host/geodatabase/error_report.h"

namespace host::geodatabase {

CallerStatementRules::CallerStatementRules(sqlite3* db) : db_(db) {
  sqlite3_set_authorizer(db_, &CallerStatementRules::Authorize, this);
}

int CallerStatementRules::Authorize(void* data, int action, const char*, const char*, const char*,
                                    const char*) {
  auto* rules = static_cast<CallerStatementRules*>(data);
  if (!rules->judging_) return SQLITE_OK;
  // SQLITE_TRANSACTION covers BEGIN, COMMIT, END and ROLLBACK; SQLITE_SAVEPOINT
  // covers SAVEPOINT, RELEASE and ROLLBACK TO.
  if (action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT) {
    rules->refused_ = true;
    return SQLITE_DENY;
  }
  return SQLITE_OK;
}

HRESULT CallerStatementRules::Prepare(std::u16string_view sql, CallerStatement kind,
                                      Statement* out) {
  judging_ = true;
  refused_ = false;
  HRESULT hr = Statement::Prepare(db_, sql, out);
  judging_ = false;
  if (refused_) {
    *out = Statement();
    return ReportError(E_INVALIDARG,
                       u"A statement that begins or ends a transaction or a savepoint cannot run "
                       u"here: the workspace's edit sessions and transactions own them");
  }
  if (SUCCEEDED(hr) && kind == CallerStatement::kReads && !sqlite3_stmt_readonly(out->Get())) {
    *out = Statement();
    hr = ReportError(E_INVALIDARG, u"Only a statement that reads can run here; this one writes");
  }
  return hr;
}

}  // namespace host::geodatabase
