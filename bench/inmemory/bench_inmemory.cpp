// An in-memory class of 10^6 records whose rows are plain features, filled
// through the class's own insert cursor: a search without filter walked to its
// end against a walk of a std::vector of the same rows, and 10^4 GetRow calls
// at random object IDs against lookups of the same rows in a
// std::unordered_map. Every side does the same work per row: the row's object
// AddRef'ed and released, and one value read.
#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "com/class_table.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/field_definition.h"
#include "support/inmemory/in_memory_classes.h"

namespace {

constexpr LONG kRecords = 1'000'000;
constexpr int kLookups = 10'000;
constexpr LONG kValueField = 1;

class Records {
 public:
  static Records& Instance() {
    static Records records;
    return records;
  }

  ITable* Table() { return table_.Get(); }
  const std::vector<IRow*>& Rows() const { return rows_; }
  const std::unordered_map<LONG, IRow*>& ById() const { return by_id_; }
  const std::vector<LONG>& Lookups() const { return lookups_; }

 private:
  Records() {
    using host::geodatabase::FieldDefinition;
    std::vector<FieldDefinition> definitions(2);
    definitions[0].name = u"ID";
    definitions[0].type = kFieldOID;
    definitions[1].name = u"VALUE";
    definitions[1].type = kFieldInteger;
    ComPtr<IFields> fields;
    host::geodatabase::MakeFields(definitions, &fields);
    com::MakeObject(&class_);
    BString name(u"Records");
    class_->Create(nullptr, name.Get(), fields.Get(), -1, CLSID_NULL);
    table_.Assign(static_cast<ITable*>(class_.Get()));

    ComPtr<IRowBuffer> buffer;
    table_->CreateRowBuffer(buffer.Put());
    ComPtr<ICursor> inserter;
    table_->Insert(VARIANT_TRUE, inserter.Put());
    for (LONG i = 0; i < kRecords; ++i) {
      buffer->put_Value(kValueField, Variant(i).Get());
      LONG oid = 0;
      inserter->InsertRow(buffer.Get(), &oid);
    }
    // The first walk makes the rows; the baselines hold the same ones.
    ComPtr<ICursor> cursor;
    table_->Search(nullptr, VARIANT_FALSE, cursor.Put());
    rows_.reserve(kRecords);
    by_id_.reserve(kRecords);
    for (IRow* row = nullptr; cursor->NextRow(&row) == S_OK;) {
      LONG oid = 0;
      row->get_OID(&oid);
      rows_.push_back(row);
      by_id_.emplace(oid, row);
      row->Release();  // the class keeps its rows
    }
    std::mt19937 random(42);
    std::uniform_int_distribution<LONG> any(1, kRecords);
    for (int i = 0; i < kLookups; ++i)
      lookups_.push_back(any(random));
  }

  ComPtr<inmemory::testing::TestClass> class_;
  ComPtr<ITable> table_;
  std::vector<IRow*> rows_;
  std::unordered_map<LONG, IRow*> by_id_;
  std::vector<LONG> lookups_;
};

// The work done on each row of every side.
inline LONG ReadValue(IRow* row) {
  VARIANT value;
  VariantInit(&value);
  row->get_Value(kValueField, &value);
  return value.lVal;
}

void SearchWalk(benchmark::State& state) {
  Records& records = Records::Instance();
  for (auto _ : state) {
    ComPtr<ICursor> cursor;
    records.Table()->Search(nullptr, VARIANT_FALSE, cursor.Put());
    int64_t sum = 0;
    for (IRow* row = nullptr; cursor->NextRow(&row) == S_OK;) {
      sum += ReadValue(row);
      row->Release();
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(SearchWalk)->Unit(benchmark::kMillisecond)->Iterations(5);

void VectorWalk(benchmark::State& state) {
  Records& records = Records::Instance();
  for (auto _ : state) {
    int64_t sum = 0;
    for (IRow* row : records.Rows()) {
      row->AddRef();
      sum += ReadValue(row);
      row->Release();
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(VectorWalk)->Unit(benchmark::kMillisecond)->Iterations(5);

void GetRowAtRandom(benchmark::State& state) {
  Records& records = Records::Instance();
  for (auto _ : state) {
    int64_t sum = 0;
    for (LONG oid : records.Lookups()) {
      IRow* row = nullptr;
      records.Table()->GetRow(oid, &row);
      sum += ReadValue(row);
      row->Release();
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(GetRowAtRandom)->Unit(benchmark::kMicrosecond)->Iterations(50);

void UnorderedMapAtRandom(benchmark::State& state) {
  Records& records = Records::Instance();
  for (auto _ : state) {
    int64_t sum = 0;
    for (LONG oid : records.Lookups()) {
      IRow* row = records.ById().find(oid)->second;
      row->AddRef();
      sum += ReadValue(row);
      row->Release();
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(UnorderedMapAtRandom)->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
