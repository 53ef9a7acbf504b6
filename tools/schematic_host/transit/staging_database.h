// The private SQLite database in memory where the import stages a feed: the
// files' texts are bound, never written into SQL, and read with SQLite's JSON
// functions. Three functions of ours read the values the way the feeds write
// them (see staging_database.cpp).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "progress.h"
#include "status.h"

namespace host::transit {

class StagingQuery;

class StagingDatabase {
 public:
  StagingDatabase() = default;
  ~StagingDatabase();
  StagingDatabase(const StagingDatabase&) = delete;
  StagingDatabase& operator=(const StagingDatabase&) = delete;

  Status Open();
  // Runs statements that bind nothing and give no rows.
  Status Run(const std::string& sql);
  Status Prepare(const std::string& sql, StagingQuery* query);

  // While work runs, `progress` ticks with the text `work`.
  void Watch(Progress* progress, std::string work);

  sqlite3* Handle() const { return db_; }

 private:
  static int OnProgress(void* self);

  sqlite3* db_ = nullptr;
  Progress* progress_ = nullptr;
  std::string work_;
};

// One prepared statement of the staging database.
class StagingQuery {
 public:
  StagingQuery() = default;
  ~StagingQuery();
  StagingQuery(const StagingQuery&) = delete;
  StagingQuery& operator=(const StagingQuery&) = delete;

  // Binds the text to parameter `index` without copying it: it must outlive the query.
  Status BindText(int index, std::string_view text);
  // One step: true on a row, false when done (or on a failure, which `status` holds).
  bool Step(Status* status);
  // Steps to the end.
  Status Run();

  bool IsNull(int column) const;
  int64_t Integer(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;
  std::u16string Text16(int column) const;

 private:
  friend class StagingDatabase;
  Status Failure() const;

  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace host::transit
