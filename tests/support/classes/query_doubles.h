// Doubles of what a class query runs on:
// - ScriptedQueryResult: rows by object name, whose operations can be told to
//   fail, and which counts its calls (a walk that never ends stops at a bound);
// - QueryDataSourceDouble: a data source of the dataset's registry whose
//   RunQuery records the texts it is given and hands out the result a test set.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "com/com_object.h"
#include "components/query_result_interfaces.h"
#include "support/dataset/test_children.h"

namespace orvo::testing {

class ScriptedQueryResult final
    : public com::Object<ScriptedQueryResult, IQueryResult, IQueryResultClose> {
 public:
  explicit ScriptedQueryResult(std::vector<std::u16string> names) : names_(std::move(names)) {}

  // What an operation answers in place of its own work, by name ("CheckReady",
  // "MoveFirst", "MoveNext", "get_EOF", "Finish"); for "get_EOF" and
  // "MoveNext" from the given row on.
  void Fail(const std::string& operation, HRESULT failure, size_t fromRow = 0) {
    failures_[operation] = {failure, fromRow};
  }
  // How often an operation was called.
  int Calls(const std::string& operation) const {
    const auto found = calls_.find(operation);
    return found == calls_.end() ? 0 : found->second;
  }

  HRESULT CheckReady() override { return Answer("CheckReady"); }
  HRESULT MoveFirst() override;
  HRESULT MoveNext() override;
  HRESULT get_EOF(VARIANT_BOOL* eof) override;
  HRESULT GetText(BSTR* name) override;
  HRESULT Finish() override { return Answer("Finish"); }
  HRESULT Locate(BSTR) override { return E_NOTIMPL; }
  HRESULT ReadValue(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT NextRow() override { return E_NOTIMPL; }
  HRESULT Close() override { return S_OK; }

 private:
  struct Failure {
    HRESULT code;
    size_t fromRow;
  };
  HRESULT Answer(const std::string& operation);

  std::vector<std::u16string> names_;
  size_t current_ = 0;
  std::map<std::string, Failure> failures_;
  std::map<std::string, int> calls_;
};

class QueryDataSourceDouble final : public TestChildBase,
                                    public StubOf<QueryDataSourceDouble, ISchematicDataSource>,
                                    public StubOf<QueryDataSourceDouble, ISchematicDataSourceImpl> {
 public:
  using TestChildBase::TestChildBase;

  // The texts of every run: the SQL text and the field-id text.
  std::vector<std::pair<std::u16string, std::u16string>> runs;
  // What a run hands out.
  ComPtr<IUnknown> result;

  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
  HRESULT get_ID(LONG* id) override;
  HRESULT RunQuery(BSTR query, BSTR fieldIds, IUnknown** out) override;
  HRESULT Terminate() override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
};

}  // namespace orvo::testing
