// What another program sees of a SQLite file, read through a connection of its
// own: the schema, every row of every table and the header values, as one text
// that two snapshots of an unchanged file give alike.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <string>

namespace storage_test {

namespace detail {

inline void AppendRows(sqlite3* db, const std::string& sql, std::string* text) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    *text += "<" + sql + ": " + sqlite3_errmsg(db) + ">\n";
    return;
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
      const int size = sqlite3_column_bytes(statement, i);
      *text += std::to_string(sqlite3_column_type(statement, i)) + ":" +
               (bytes ? std::string(bytes, static_cast<size_t>(size)) : std::string()) + "|";
    }
    *text += "\n";
  }
  sqlite3_finalize(statement);
}

}  // namespace detail

inline std::string FileSnapshot(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "<cannot open " + path + ">";
  }
  std::string text;
  for (const char* pragma : {"schema_version", "user_version", "application_id", "journal_mode",
                             "page_count", "encoding"}) {
    detail::AppendRows(db, std::string("PRAGMA ") + pragma, &text);
  }
  detail::AppendRows(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name",
                     &text);
  std::set<std::string> tables;
  sqlite3_stmt* list = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                     &list, nullptr);
  while (list && sqlite3_step(list) == SQLITE_ROW) {
    tables.insert(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
  }
  sqlite3_finalize(list);
  for (const std::string& table : tables) {
    text += "table " + table + "\n";
    detail::AppendRows(db, "SELECT * FROM \"" + table + "\" ORDER BY rowid", &text);
  }
  sqlite3_close(db);
  return text;
}

// The names of the files in a folder, in order.
inline std::set<std::string> FolderFiles(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

}  // namespace storage_test
