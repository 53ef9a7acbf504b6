/*
 * Wraps the SQLite statement calls so that failures become reported HRESULTs. A statement is
 * prepared, bound, stepped and read, then Reset before it is bound again, since SQLite refuses to
 * bind one that has been stepped and not reset. Column views point into SQLite's memory and last
 * until the next step or reset at most. Parameter indexes start at 1, column indexes at 0.
 */
#include "host/geodatabase/statement.h"

#include "host/geodatabase/error_report.h"
#include "host/geodatabase/sql_text.h"

namespace host::geodatabase {

// Clears `out` first, which finalizes any statement it held, so a failure leaves it empty.
HRESULT Statement::Prepare(sqlite3* db, std::u16string_view sql, Statement* out) {
  *out = Statement();
  const std::u16string_view text = NextStatement(sql);
  if (text.empty()) return ReportError(E_INVALIDARG, u"The SQL text holds no statement");
  sqlite3_stmt* stmt = nullptr;
  const void* tail = nullptr;
  // The length is given in bytes, two for each UTF-16 unit.
  const int rc =
      sqlite3_prepare16_v3(db, text.data(), static_cast<int>(text.size() * 2), 0, &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return ReportSqliteError(db, rc);
  }
  if (!stmt) return ReportError(E_INVALIDARG, u"The SQL text holds no statement");
  // One statement only: text after it would otherwise be dropped without a word.
  // Where the statement ends is SQLite's own word (the prepare's tail), so
  // semicolons inside literals, names and comments split nothing.
  const auto* end = tail ? static_cast<const char16_t*>(tail) : text.data() + text.size();
  // For "SELECT 1; -- x" nothing is left and the statement is accepted; for "SELECT 1; SELECT 2"
  // the second is left and refused.
  const std::u16string_view further =
      NextStatement(text.substr(static_cast<size_t>(end - text.data())));
  if (!further.empty()) {
    sqlite3_finalize(stmt);
    return ReportError(E_INVALIDARG, u"The SQL text holds more than one statement: " +
                                         StatementExcerpt(further));
  }
  // Ownership passes to `out` only here, so the refusal above has to finalize the statement
  // itself.
  out->db_ = db;
  out->stmt_ = stmt;
  return S_OK;
}

HRESULT Statement::Step(bool* row) {
  const int rc = sqlite3_step(stmt_);
  *row = rc == SQLITE_ROW;
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return S_OK;
  // The error is reported before the reset, while the connection still holds it.
  const HRESULT failure = ReportSqliteError(db_, rc);
  sqlite3_reset(stmt_);
  return failure;
}

HRESULT Statement::Run() {
  // Starts as true so that the statement is stepped at least once.
  bool row = true;
  while (row) {
    const HRESULT hr = Step(&row);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void Statement::Reset() {
  // The result can be ignored, as it only repeats a failure of the last step. SQLite keeps
  // bindings over a reset, hence the second call.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

HRESULT Statement::Check(int resultCode) {
  return resultCode == SQLITE_OK ? S_OK : ReportSqliteError(db_, resultCode);
}

HRESULT Statement::BindNull(int index) {
  return Check(sqlite3_bind_null(stmt_, index));
}

HRESULT Statement::BindInteger(int index, int64_t value) {
  return Check(sqlite3_bind_int64(stmt_, index, value));
}

HRESULT Statement::BindReal(int index, double value) {
  return Check(sqlite3_bind_double(stmt_, index, value));
}

HRESULT Statement::BindText(int index, std::u16string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go after the call.
  return Check(sqlite3_bind_text16(stmt_, index, text.data(), static_cast<int>(text.size() * 2),
                                   SQLITE_TRANSIENT));
}

HRESULT Statement::BindBytes(int index, const void* bytes, size_t size) {
  // A zero-length blob is a blob, not NULL: SQLite needs a non-null pointer for it.
  static const BYTE kEmpty = 0;
  return Check(sqlite3_bind_blob64(stmt_, index, size ? bytes : &kEmpty, size, SQLITE_TRANSIENT));
}

std::u16string_view Statement::ColumnText(int column) const {
  const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt_, column));
  // NULL and an empty text both give an empty view; ColumnType tells them apart.
  if (!text) return {};
  // The size is asked for after the text, because fetching the text may convert the value to
  // UTF-16 and change its size.
  return {text, static_cast<size_t>(sqlite3_column_bytes16(stmt_, column)) / 2};
}

std::pair<const BYTE*, size_t> Statement::ColumnBytes(int column) const {
  const auto* bytes = static_cast<const BYTE*>(sqlite3_column_blob(stmt_, column));
  return {bytes, bytes ? static_cast<size_t>(sqlite3_column_bytes(stmt_, column)) : 0};
}

std::u16string_view Statement::ColumnName(int column) const {
  const auto* name = static_cast<const char16_t*>(sqlite3_column_name16(stmt_, column));
  if (!name) return {};
  size_t length = 0;
  while (name[length])
    ++length;
  return {name, length};
}

}  // namespace host::geodatabase
