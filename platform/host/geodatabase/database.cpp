/*
 * Opens SQLite connections and wraps them in shared Database objects. OpenFile checks the path
 * against the mode, then looks in a process-wide table of weak references, and only for a file not
 * yet open connects and creates or checks the catalogue. OpenMemory takes the same steps without
 * the table. The weak references, here and for the table cores, let an object die with its last
 * user, after which a lookup gives null.
 */
#include "host/geodatabase/database.h"

#include <filesystem>
#include <mutex>
#include <string>

#include "com/text.h"
#include "host/geodatabase/catalogue.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"

namespace host::geodatabase {

namespace {

// The databases open in the process, by the canonical form of their path.
class OpenFiles {
 public:
  static OpenFiles& Instance() {
    static OpenFiles files;
    return files;
  }
  std::mutex& Lock() { return lock_; }
  // Gives null both for an unknown path and for a database that has since been released. The
  // caller must hold Lock(), as for Remember, since neither takes it.
  std::shared_ptr<Database> Find(const std::string& key) {
    const auto found = open_.find(key);
    return found == open_.end() ? nullptr : found->second.lock();
  }
  void Remember(const std::string& key, const std::shared_ptr<Database>& db) {
    // Drops entries whose database is gone, so the map does not grow with files that were opened
    // and closed. erase returns the next iterator, which keeps the walk valid.
    for (auto it = open_.begin(); it != open_.end();) {
      it = it->second.expired() ? open_.erase(it) : std::next(it);
    }
    open_[key] = db;
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::weak_ptr<Database>> open_;
};

// Different spellings of one file must give one key, or it would be opened twice: without links in
// the path, /data/a/../b.db and /data/b.db both become /data/b.db. weakly_canonical also accepts a
// file that does not exist yet, as when creating one.
std::string CanonicalKey(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  if (error) canonical = std::filesystem::absolute(path, error);
  return canonical.string();
}

}  // namespace

Database::Database(sqlite3* db, std::u16string path)
    : db_(db), path_(std::move(path)), caller_rules_(db), transactions_(db) {}

Database::~Database() {
  // sqlite3_close_v2 keeps the connection alive while statements on it are not finalized. Removing
  // the authorizer first ensures that it is not called after this object is gone.
  sqlite3_set_authorizer(db_, nullptr, nullptr);
  sqlite3_close_v2(db_);
}

HRESULT Database::Connect(const std::string& location, int flags, sqlite3** db) {
  *db = nullptr;
  // A connection is used from one thread at a time, as is the rest of the
  // database's state (its cores, its transactions), which no lock guards
  // either: SQLite's own lock around every call on the connection would only
  // weigh on each step and each value read.
  const int rc = sqlite3_open_v2(location.c_str(), db,
                                 flags | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually gives a handle even when opening fails; the error is read from it before it
    // is closed.
    const HRESULT hr = ReportSqliteError(*db, rc, u"The database cannot be opened");
    sqlite3_close_v2(*db);
    *db = nullptr;
    return hr;
  }
  sqlite3_busy_timeout(*db, kBusyTimeoutMilliseconds);
  // The pragma reads the schema, so a file that is no database refuses it: the
  // catalogue's check that follows answers for such a file, as it names it.
  const std::string cacheSize = "PRAGMA cache_size = -" + std::to_string(kPageCacheKibibytes);
  // A negative cache size counts KiB instead of pages: 64 * 1024 gives -65536, a cache of 64 MiB.
  sqlite3_exec(*db, cacheSize.c_str(), nullptr, nullptr, nullptr);
  return S_OK;
}

HRESULT Database::OpenFile(std::u16string_view path, OpenMode mode,
                           std::shared_ptr<Database>* out) {
  return Guarded([&] {
    out->reset();
    if (path.empty()) return ReportError(E_INVALIDARG, u"A database needs a path");
    const std::string location = com::Utf16ToUtf8(path);
    const std::filesystem::path file(location);
    std::error_code error;
    const bool exists = std::filesystem::exists(file, error);
    if (mode == OpenMode::kCreate && exists) {
      return ReportError(E_INVALIDARG, u"Something exists already at " + std::u16string(path));
    }
    if (mode == OpenMode::kOpenExisting && !exists) {
      return ReportError(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
                         u"No database file at " + std::u16string(path));
    }
    const std::string key = CanonicalKey(file);
    // Held until the new database is remembered, so two threads opening one file cannot both miss
    // it in the table and make two connections.
    std::lock_guard<std::mutex> guard(OpenFiles::Instance().Lock());
    if (std::shared_ptr<Database> open = OpenFiles::Instance().Find(key)) {
      *out = std::move(open);
      return S_OK;
    }
    sqlite3* handle = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::kCreate ? SQLITE_OPEN_CREATE : 0);
    HRESULT hr = Connect(location, flags, &handle);
    if (FAILED(hr)) return hr;
    // From here the Database owns the handle, so a failing catalogue step closes the connection
    // through the destructor. The file enters the table only after that step succeeded.
    std::shared_ptr<Database> db(new Database(handle, std::u16string(path)));
    hr = mode == OpenMode::kCreate ? catalogue::Create(*db) : catalogue::Check(*db);
    if (FAILED(hr)) return hr;
    OpenFiles::Instance().Remember(key, db);
    *out = std::move(db);
    return S_OK;
  });
}

HRESULT Database::OpenMemory(std::shared_ptr<Database>* out) {
  return Guarded([&] {
    out->reset();
    sqlite3* handle = nullptr;
    // SQLite makes a separate database for each connection to this name, so there is nothing to
    // look up or remember in OpenFiles.
    HRESULT hr = Connect(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &handle);
    if (FAILED(hr)) return hr;
    std::shared_ptr<Database> db(new Database(handle, std::u16string()));
    hr = catalogue::Create(*db);
    if (SUCCEEDED(hr)) *out = std::move(db);
    return hr;
  });
}

bool Database::IsGeodatabaseFile(std::u16string_view path) {
  try {
    const std::string location = com::Utf16ToUtf8(path);
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(location, error)) return false;
    sqlite3* handle = nullptr;
    // Uses a short read-only connection of its own, so the test neither creates nor changes a
    // file. The handle is closed on failure too, since SQLite may have allocated it.
    if (sqlite3_open_v2(location.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(handle);
      return false;
    }
    sqlite3_stmt* statement = nullptr;
    bool ours = false;
    // A file that is no SQLite database fails at one of these two calls, which leaves the answer
    // false.
    if (sqlite3_prepare_v2(handle, "PRAGMA application_id", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      ours = sqlite3_column_int(statement, 0) == kApplicationId;
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(handle);
    return ours;
  } catch (...) {
    return false;
  }
}

HRESULT Database::Execute(std::u16string_view sql) {
  Statement statement;
  HRESULT hr = Prepare(sql, &statement);
  return SUCCEEDED(hr) ? statement.Run() : hr;
}

std::shared_ptr<TableCore> Database::FindCore(LONG objectClassID) {
  const auto found = cores_.find(objectClassID);
  return found == cores_.end() ? nullptr : found->second.lock();
}

void Database::RememberCore(LONG objectClassID, const std::shared_ptr<TableCore>& core) {
  for (auto it = cores_.begin(); it != cores_.end();) {
    it = it->second.expired() ? cores_.erase(it) : std::next(it);
  }
  cores_[objectClassID] = core;
}

}  // namespace host::geodatabase
