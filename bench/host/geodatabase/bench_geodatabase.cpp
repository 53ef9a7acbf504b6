// Inserting 10^6 rows of five fields through a buffered insert cursor, and
// scanning them back through a search cursor that reads every value, each
// against the same work done with bare SQLite prepared statements in one
// transaction, whose scan copies every column into a value of its type. Both
// sides work on one temporary database file, so with the same pragmas, and on
// tables of the same SQL definition.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "com/bstr.h"
#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/workspace_interfaces.h"

namespace {

// Both insert paths write this many rows and both scans abort unless they read back exactly as
// many, so the two sides stay on equal work when the number changes.
constexpr int kRows = 1'000'000;

// The five fields besides the key: an integer, a double, a text, a date and a
// small integer.
std::u16string TextOf(int row) {
  // Decimal digits are ASCII, so widening them one by one gives correct UTF-16: row 42 becomes
  // element-42. The insert benchmark also uses the result as part of its table names.
  std::u16string text = u"element-";
  for (char c : std::to_string(row))
    text += static_cast<char16_t>(c);
  return text;
}

// Holds two connections to one temporary SQLite file: the workspace that the cursors go through,
// and a bare handle for the prepared statements. The workspace creates the file and the candidate
// tables. The bare side copies a table definition out of the schema and creates its own table from
// it.
class Database {
 public:
  // Built on the first call and kept until the program exits, so every benchmark shares the same
  // file and the tables already in it.
  static Database& Instance() {
    static Database database;
    return database;
  }

  IFeatureWorkspace* Workspace() { return tables_.Get(); }
  sqlite3* Bare() { return bare_; }

  // A new table for the candidate, and one of the same SQL for the baseline.
  ComPtr<ITable> CandidateTable(const std::u16string& name) {
    ComPtr<IFieldsEdit> fields;
    CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFieldsEdit::iid,
                     fields.PutVoid());
    // The order here fixes the field indexes used elsewhere: ID is 0 and COUNT to KIND are 1 to 5,
    // as in the put_Value and get_Value calls. Moving an entry means changing those calls too.
    const std::pair<const char16_t*, FieldType> specs[] = {
        {u"ID", kFieldOID},      {u"COUNT", kFieldInteger}, {u"WEIGHT", kFieldDouble},
        {u"NAME", kFieldString}, {u"WHEN", kFieldDate},     {u"KIND", kFieldSmallInteger}};
    for (const auto& [fieldName, type] : specs) {
      ComPtr<IFieldEdit> field;
      CoCreateInstance(CLSID_Field, nullptr, CLSCTX_INPROC_SERVER, IFieldEdit::iid,
                       field.PutVoid());
      BString text(fieldName);
      field->put_Name(text.Get());
      field->put_Type(type);
      fields->AddField(field.As<IField>().Get());
    }
    ComPtr<ITable> table;
    BString text(name);
    tables_->CreateTable(text.Get(), fields.As<IFields>().Get(), nullptr, nullptr, nullptr,
                         table.Put());
    return table;
  }

  // Reads the stored CREATE statement of the table named by like and runs it again under the new
  // name. With LIKE_1 and BARE_1, the eight characters "LIKE_1", quotes included, are replaced by
  // "BARE_1". The table must already exist and its name must stand in double quotes in the
  // statement, since replace throws when find has no match.
  void BaselineTable(const std::string& name, const std::string& like) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(bare_, "SELECT sql FROM sqlite_master WHERE name = ?", -1, &statement,
                       nullptr);
    sqlite3_bind_text(statement, 1, like.c_str(), -1, SQLITE_TRANSIENT);
    std::string sql;
    if (sqlite3_step(statement) == SQLITE_ROW) {
      // The text belongs to the statement and is gone once that is finalized, so it is copied into
      // the string first.
      sql = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sql.replace(sql.find('"' + like + '"'), like.size() + 2, '"' + name + '"');
    sqlite3_exec(bare_, sql.c_str(), nullptr, nullptr, nullptr);
  }

 private:
  // The process id in the folder name keeps programs running at the same time out of each other's
  // files.
  Database() {
    folder_ = std::filesystem::temp_directory_path() /
              ("bench_geodatabase_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    const std::string file = (folder_ / "bench.sqlite").string();
    ComPtr<IWorkspaceFactory> factory;
    CoCreateInstance(CLSID_SqliteWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER,
                     IWorkspaceFactory::iid, factory.PutVoid());
    BString path(com::Utf8ToUtf16(file));
    factory->Create(path.Get(), workspace_.Put());
    tables_ = workspace_.As<IFeatureWorkspace>();
    // Opened without the create flag, so this has to come after the factory has made the file.
    sqlite3_open_v2(file.c_str(), &bare_, SQLITE_OPEN_READWRITE, nullptr);
    // Lets the bare connection wait up to five seconds for a lock held by the workspace's
    // connection instead of returning busy at once.
    sqlite3_busy_timeout(bare_, 5000);
  }
  // Members are destroyed only after this body, so the interface pointers are cleared by hand to
  // let go of the file before its folder is removed. The error_code overload keeps a failed
  // removal from throwing out of a destructor.
  ~Database() {
    sqlite3_close_v2(bare_);
    tables_ = nullptr;
    workspace_ = nullptr;
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }

  std::filesystem::path folder_;
  ComPtr<IWorkspace> workspace_;
  ComPtr<IFeatureWorkspace> tables_;
  sqlite3* bare_ = nullptr;
};

// Shared by both insert benchmarks and never reset, so a benchmark function that is entered more
// than once still gets unused table names.
int table_number = 0;

// One row buffer serves all rows, and each pass overwrites fields 1 to 5, so nothing carries over
// from the row before. Field 0, the key, is not set.
void InsertThroughCursor(ComPtr<ITable> table) {
  ComPtr<ICursor> cursor;
  table->Insert(VARIANT_TRUE, cursor.Put());
  ComPtr<IRowBuffer> buffer;
  table->CreateRowBuffer(buffer.Put());
  VARIANT value;
  for (int row = 0; row < kRows; ++row) {
    value.vt = VT_I4;
    value.lVal = row;
    buffer->put_Value(1, value);
    value.vt = VT_R8;
    value.dblVal = row * 0.5;
    buffer->put_Value(2, value);
    const std::u16string text = TextOf(row);
    value.vt = VT_BSTR;
    // Of the values set here only this one owns memory. It stays with the caller and is freed
    // right after the call, which is why the variant can be retyped for the next field without
    // VariantClear.
    value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    buffer->put_Value(3, value);
    SysFreeString(value.bstrVal);
    value.vt = VT_DATE;
    // Dates count in days, so successive rows lie one second apart: row 0 is 45000 and row 86400
    // is 45001. The divisor must be floating point, or the date would move only once a day.
    value.date = 45000 + row / 86400.0;
    buffer->put_Value(4, value);
    value.vt = VT_I2;
    value.iVal = static_cast<SHORT>(row % 7);
    buffer->put_Value(5, value);
    LONG oid = 0;
    if (FAILED(cursor->InsertRow(buffer.Get(), &oid))) std::abort();
  }
  // The cursor was opened as buffered, so the flush belongs to the timed work, and a failure that
  // shows only here still ends the run.
  if (FAILED(cursor->Flush())) std::abort();
}

void InsertBare(sqlite3* db, const std::string& name) {
  // One transaction spans all rows; without it SQLite would commit after each insert. IMMEDIATE
  // takes the write lock now rather than at the first insert.
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  const std::string sql = "INSERT INTO \"" + name +
                          "\" (\"COUNT\", \"WEIGHT\", \"NAME\", \"WHEN\", \"KIND\") "
                          "VALUES (?, ?, ?, ?, ?)";
  sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
  for (int row = 0; row < kRows; ++row) {
    const std::u16string text = TextOf(row);
    sqlite3_bind_int64(insert, 1, row);
    sqlite3_bind_double(insert, 2, row * 0.5);
    // The length is in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the
    // text, as the string goes out of scope while the binding remains.
    sqlite3_bind_text16(insert, 3, text.data(), static_cast<int>(text.size() * 2),
                        SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 4, 45000 + row / 86400.0);
    sqlite3_bind_int(insert, 5, row % 7);
    if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
    // A stepped statement must be reset before new values can be bound to it. The bindings
    // themselves survive the reset and are replaced in the next pass.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void InsertThroughBufferedCursor(benchmark::State& state) {
  Database& db = Database::Instance();
  for (auto _ : state) {
    // Creating the table is kept off the clock; opening the cursor, inserting and flushing are on
    // it.
    state.PauseTiming();
    ComPtr<ITable> table = db.CandidateTable(u"INSERT_" + TextOf(++table_number));
    state.ResumeTiming();
    InsertThroughCursor(table);
  }
}

void InsertBareSqlite(benchmark::State& state) {
  Database& db = Database::Instance();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string like = "LIKE_" + std::to_string(++table_number);
    // This table stays empty. It is made only so that its SQL can be copied for the bare table.
    db.CandidateTable(com::Utf8ToUtf16(like));
    const std::string name = "BARE_" + std::to_string(table_number);
    db.BaselineTable(name, like);
    state.ResumeTiming();
    InsertBare(db.Bare(), name);
  }
}

// The table both scans read, filled once.
const std::u16string& ScanTable() {
  // The static initializer fills the table on the first call, whichever scan runs first. Both
  // scans call this before their loops, so the filling is not timed.
  static const std::u16string name = [] {
    const std::u16string table = u"SCAN";
    InsertThroughCursor(Database::Instance().CandidateTable(table));
    return table;
  }();
  return name;
}

void ScanThroughSearchCursor(benchmark::State& state) {
  Database& db = Database::Instance();
  BString name(ScanTable());
  ComPtr<ITable> table;
  db.Workspace()->OpenTable(name.Get(), table.Put());
  for (auto _ : state) {
    ComPtr<ICursor> cursor;
    table->Search(nullptr, VARIANT_TRUE, cursor.Put());
    ComPtr<IRow> row;
    int64_t rows = 0;
    VARIANT value;
    // The variant needs a valid type before its first use. Clearing it after each read frees the
    // string that the NAME field hands over, a million times per scan.
    VariantInit(&value);
    // Any result but S_OK ends the loop, a failure as well as the end of the rows; the count below
    // tells the two apart.
    while (cursor->NextRow(row.Put()) == S_OK) {
      for (LONG i = 0; i < 6; ++i) {
        row->get_Value(i, &value);
        benchmark::DoNotOptimize(value);
        VariantClear(&value);
      }
      ++rows;
    }
    if (rows != kRows) std::abort();
  }
}

void ScanBareSqlite(benchmark::State& state) {
  Database& db = Database::Instance();
  // Called for its effect alone: the table must exist before the statement on it is prepared.
  ScanTable();
  for (auto _ : state) {
    sqlite3_stmt* select = nullptr;
    // Prepared anew in each iteration, as the other scan opens a new cursor each time.
    sqlite3_prepare_v2(db.Bare(),
                       "SELECT \"ID\", \"COUNT\", \"WEIGHT\", \"NAME\", \"WHEN\", \"KIND\" "
                       "FROM \"SCAN\" ORDER BY \"ID\"",
                       -1, &select, nullptr);
    int64_t rows = 0;
    std::u16string text;
    while (sqlite3_step(select) == SQLITE_ROW) {
      const int64_t id = sqlite3_column_int64(select, 0);
      const int32_t count = sqlite3_column_int(select, 1);
      const double weight = sqlite3_column_double(select, 2);
      const auto* units = static_cast<const char16_t*>(sqlite3_column_text16(select, 3));
      // The text is fetched before its size, so that the size refers to the UTF-16 form. It comes
      // in bytes: element-7 gives 18, hence 9 units. The pointer lasts only until the next step,
      // so the text is copied.
      text.assign(units, static_cast<size_t>(sqlite3_column_bytes16(select, 3)) / 2);
      const double when = sqlite3_column_double(select, 4);
      const int16_t kind = static_cast<int16_t>(sqlite3_column_int(select, 5));
      benchmark::DoNotOptimize(id);
      benchmark::DoNotOptimize(count);
      benchmark::DoNotOptimize(weight);
      benchmark::DoNotOptimize(text);
      benchmark::DoNotOptimize(when);
      benchmark::DoNotOptimize(kind);
      ++rows;
    }
    sqlite3_finalize(select);
    if (rows != kRows) std::abort();
  }
}

// The count is fixed and low because each insert iteration leaves another table of a million rows
// in the file until the program ends.
BENCHMARK(InsertThroughBufferedCursor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(InsertBareSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ScanThroughSearchCursor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ScanBareSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
