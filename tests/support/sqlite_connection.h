// A connection of its own to a database file, as a user's other tools open it:
// what the file holds is checked through it, past the geodatabase.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "com/text.h"

namespace test_support {

class SqliteConnection {
 public:
  explicit SqliteConnection(const std::u16string& path, int flags = SQLITE_OPEN_READWRITE) {
    EXPECT_EQ(sqlite3_open_v2(com::Utf16ToUtf8(path).c_str(), &db_, flags, nullptr), SQLITE_OK)
        << com::Utf16ToUtf8(path);
  }
  ~SqliteConnection() { sqlite3_close_v2(db_); }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Runs the statements; SQLite's result code.
  int Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  // The first column of the first row the query gives, as an integer; -1 for none.
  int64_t Integer(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    int64_t value = -1;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
  }

  // The first column of the first row the query gives, as text; empty for none.
  std::u16string Text(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    std::u16string text;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      if (const auto* units = static_cast<const char16_t*>(sqlite3_column_text16(statement, 0))) {
        text.assign(units, static_cast<size_t>(sqlite3_column_bytes16(statement, 0)) / 2);
      }
    }
    sqlite3_finalize(statement);
    return text;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace test_support
