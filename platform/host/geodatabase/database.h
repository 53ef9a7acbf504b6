// One SQLite database as the geodatabase uses it: the connection, its
// transactions, and the class cores of its tables.
//
// A file is opened once per process: every workspace on the same file shares its
// Database, so its connection, its transactions and its edit session. Files are
// opened with a busy timeout, so a lock held by another process is waited for
// before the call fails with GDB_E_BUSY. New databases keep their text in UTF-16,
// which the geodatabase reads and writes without conversion.
//
// As every object of the geodatabase, a database and what stands on it (its
// workspaces, tables, rows and cursors) is used by one thread at a time.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "com/types.h"
#include "host/geodatabase/caller_statements.h"
#include "host/geodatabase/statement.h"
#include "host/geodatabase/transactions.h"

namespace host::geodatabase {

class TableCore;

// How long a statement waits for a lock held by another connection.
inline constexpr int kBusyTimeoutMilliseconds = 5000;
// The page cache of a connection, in KiB (SQLite's default is 2000). A diagram
// of 10^6 elements writes its rows into indexes by name in the order of its
// own tables, not of the names: with the default, nearly every row sends an
// index page out to the file and reads another back.
inline constexpr int kPageCacheKibibytes = 64 * 1024;

class Database : public std::enable_shared_from_this<Database> {
 public:
  enum class OpenMode { kCreate, kOpenExisting };

  // A new database file (E_INVALIDARG when something exists at `path`), or one
  // that exists (the one already open in the process when there is one).
  static HRESULT OpenFile(std::u16string_view path, OpenMode mode, std::shared_ptr<Database>* out);
  // A new database in memory, shared with nothing.
  static HRESULT OpenMemory(std::shared_ptr<Database>* out);
  // True when `path` is a geodatabase file.
  static bool IsGeodatabaseFile(std::u16string_view path);

  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* Handle() const { return db_; }
  // The file's path as it was given when the file was first opened; empty in memory.
  const std::u16string& Path() const { return path_; }
  Transactions& Transaction() { return transactions_; }

  HRESULT Prepare(std::u16string_view sql, Statement* out) {
    return Statement::Prepare(db_, sql, out);
  }
  // Prepares and runs one statement, dropping any rows.
  HRESULT Execute(std::u16string_view sql);
  // Prepares a statement that a caller wrote whole (caller_statements.h).
  HRESULT PrepareForCaller(std::u16string_view sql, CallerStatement kind, Statement* out) {
    return caller_rules_.Prepare(sql, kind, out);
  }

  // The core of a class, shared by every table object of the class on this
  // connection; null when none is alive.
  std::shared_ptr<TableCore> FindCore(LONG objectClassID);
  void RememberCore(LONG objectClassID, const std::shared_ptr<TableCore>& core);

 private:
  Database(sqlite3* db, std::u16string path);
  static HRESULT Connect(const std::string& location, int flags, sqlite3** db);

  sqlite3* db_;
  std::u16string path_;
  CallerStatementRules caller_rules_;
  Transactions transactions_;
  std::map<LONG, std::weak_ptr<TableCore>> cores_;
};

}  // namespace host::geodatabase
