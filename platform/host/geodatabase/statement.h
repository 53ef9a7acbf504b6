// A prepared SQLite statement, owned.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "com/types.h"

namespace host::geodatabase {

class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept {
    Statement(std::move(other)).Swap(*this);
    return *this;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  // Prepares one statement; the failure is reported with SQLite's message.
  static HRESULT Prepare(sqlite3* db, std::u16string_view sql, Statement* out);

  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* Get() const { return stmt_; }
  sqlite3* Database() const { return db_; }

  // One step: S_OK with *row true on a row, false when done; a failure is
  // reported with SQLite's message.
  HRESULT Step(bool* row);
  // Steps to the end, dropping any rows.
  HRESULT Run();
  // Rewinds and clears the bindings, so the statement can run again.
  void Reset();

  HRESULT BindNull(int index);
  HRESULT BindInteger(int index, int64_t value);
  HRESULT BindReal(int index, double value);
  HRESULT BindText(int index, std::u16string_view text);
  HRESULT BindBytes(int index, const void* bytes, size_t size);

  int ColumnCount() const { return sqlite3_column_count(stmt_); }
  int ColumnType(int column) const { return sqlite3_column_type(stmt_, column); }
  int64_t ColumnInteger(int column) const { return sqlite3_column_int64(stmt_, column); }
  double ColumnReal(int column) const { return sqlite3_column_double(stmt_, column); }
  std::u16string_view ColumnText(int column) const;
  // The bytes of a blob column (empty for NULL); valid until the next step.
  std::pair<const BYTE*, size_t> ColumnBytes(int column) const;
  std::u16string_view ColumnName(int column) const;

  void Swap(Statement& other) noexcept {
    std::swap(db_, other.db_);
    std::swap(stmt_, other.stmt_);
  }

 private:
  HRESULT Check(int resultCode);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace host::geodatabase
