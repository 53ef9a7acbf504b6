#include "staging_database.h"

#include <charconv>
#include <cmath>

namespace host::transit {

namespace {

// How many virtual-machine steps pass between two looks at the clock.
constexpr int kProgressSteps = 20000;

// The subtype SQLite's JSON functions give a value that is JSON text (an object
// or an array) rather than a plain text.
constexpr unsigned kJsonSubtype = 'J';

// feed_text(value): a field as text. Feeds write IDs as texts and sometimes as
// integers; an object, an array, a real or null is no text (NULL).
void FeedText(sqlite3_context* context, int, sqlite3_value** arguments) {
  sqlite3_value* value = arguments[0];
  switch (sqlite3_value_type(value)) {
    case SQLITE_TEXT:
      if (sqlite3_value_subtype(value) == kJsonSubtype) break;
      sqlite3_result_text(context, reinterpret_cast<const char*>(sqlite3_value_text(value)),
                          sqlite3_value_bytes(value), SQLITE_TRANSIENT);
      return;
    case SQLITE_INTEGER: {
      const std::string text = std::to_string(sqlite3_value_int64(value));
      sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      return;
    }
    default:
      break;
  }
  sqlite3_result_null(context);
}

// feed_number(value): a field as a finite number. Feeds write numbers as JSON
// numbers or as texts; a text counts only when it is one decimal number and
// nothing else (no blanks, no sign "+", no "inf"). Anything else is NULL.
void FeedNumber(sqlite3_context* context, int, sqlite3_value** arguments) {
  sqlite3_value* value = arguments[0];
  double number = NAN;
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      number = sqlite3_value_double(value);
      break;
    case SQLITE_TEXT: {
      if (sqlite3_value_subtype(value) == kJsonSubtype) break;
      const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      const char* end = text + sqlite3_value_bytes(value);
      const auto [stop, error] = std::from_chars(text, end, number);
      if (error != std::errc() || stop != end) number = NAN;
      break;
    }
    default:
      break;
  }
  // JSON's 1e999 reads as an infinity.
  if (std::isfinite(number)) {
    sqlite3_result_double(context, number);
  } else {
    sqlite3_result_null(context);
  }
}

// utf16_units(text): how many UTF-16 units the UTF-8 text takes, which is how
// element names are measured.
void Utf16Units(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* text = sqlite3_value_text(arguments[0]);
  const int bytes = sqlite3_value_bytes(arguments[0]);
  int64_t units = 0;
  for (int i = 0; i < bytes; ++i) {
    const unsigned char byte = text[i];
    if ((byte & 0xC0) != 0x80) ++units;  // a character starts here
    if (byte >= 0xF0) ++units;           // beyond the basic plane: a surrogate pair
  }
  sqlite3_result_int64(context, units);
}

Status SqliteFailure(sqlite3* db, const std::string& what) {
  return Status::Failed(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

StagingDatabase::~StagingDatabase() {
  sqlite3_close_v2(db_);
}

Status StagingDatabase::Open() {
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    return SqliteFailure(db_, "cannot open the staging database");
  }
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS | SQLITE_SUBTYPE;
  struct Function {
    const char* name;
    void (*body)(sqlite3_context*, int, sqlite3_value**);
  };
  for (const Function& function :
       {Function{"feed_text", FeedText}, Function{"feed_number", FeedNumber},
        Function{"utf16_units", Utf16Units}}) {
    if (sqlite3_create_function_v2(db_, function.name, 1, kFlags, nullptr, function.body, nullptr,
                                   nullptr, nullptr) != SQLITE_OK) {
      return SqliteFailure(db_, "cannot prepare the staging database");
    }
  }
  sqlite3_progress_handler(db_, kProgressSteps, &StagingDatabase::OnProgress, this);
  return Status::Ok();
}

Status StagingDatabase::Run(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return Status::Ok();
  const std::string text = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return Status::Failed("staging failed: " + text);
}

Status StagingDatabase::Prepare(const std::string& sql, StagingQuery* query) {
  sqlite3_finalize(query->statement_);
  query->statement_ = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &query->statement_,
                         nullptr) != SQLITE_OK) {
    return SqliteFailure(db_, "staging failed");
  }
  return Status::Ok();
}

void StagingDatabase::Watch(Progress* progress, std::string work) {
  progress_ = progress;
  work_ = std::move(work);
}

int StagingDatabase::OnProgress(void* self) {
  auto* database = static_cast<StagingDatabase*>(self);
  if (database->progress_) database->progress_->Tick(database->work_);
  return 0;  // never interrupts
}

StagingQuery::~StagingQuery() {
  sqlite3_finalize(statement_);
}

Status StagingQuery::BindText(int index, std::string_view text) {
  if (sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_STATIC,
                          SQLITE_UTF8) != SQLITE_OK) {
    return Failure();
  }
  return Status::Ok();
}

bool StagingQuery::Step(Status* status) {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  *status = rc == SQLITE_DONE ? Status::Ok() : Failure();
  return false;
}

Status StagingQuery::Run() {
  Status status = Status::Ok();
  while (Step(&status)) {
  }
  return status;
}

bool StagingQuery::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int64_t StagingQuery::Integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double StagingQuery::Real(int column) const {
  return sqlite3_column_double(statement_, column);
}

std::string StagingQuery::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
              : std::string();
}

std::u16string StagingQuery::Text16(int column) const {
  const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement_, column));
  return text ? std::u16string(text,
                               static_cast<size_t>(sqlite3_column_bytes16(statement_, column)) /
                                   sizeof(char16_t))
              : std::u16string();
}

Status StagingQuery::Failure() const {
  return SqliteFailure(sqlite3_db_handle(statement_), "staging failed");
}

}  // namespace host::transit
