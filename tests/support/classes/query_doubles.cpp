/*
 * Feeds scripted rows and failures to code that runs a query and walks its result. MoveFirst,
 * MoveNext and get_EOF pass through Answer, which counts the call and picks a failure or S_OK;
 * only on success does the cursor current_ move or get reported. GetText reads the name at that
 * cursor.
 */
#include "support/classes/query_doubles.h"

#include "com/text.h"
#include "gtest/gtest.h"

namespace orvo::testing {
namespace {

// More calls than any walk of these tests needs: a walk that goes on past it
// would never have ended.
constexpr int kCallBound = 1000;

}  // namespace

HRESULT ScriptedQueryResult::Answer(const std::string& operation) {
  // The 1001st call of one operation fails the test and returns E_ABORT, which ends a caller's
  // loop that stops on errors.
  if (++calls_[operation] > kCallBound) {
    ADD_FAILURE() << operation << " called without end";
    return E_ABORT;
  }
  const auto failure = failures_.find(operation);
  // Fail("MoveNext", E_FAIL, 2) lets the moves from rows 0 and 1 pass and fails the move from row
  // 2.
  if (failure != failures_.end() && current_ >= failure->second.fromRow) {
    return failure->second.code;
  }
  return S_OK;
}

HRESULT ScriptedQueryResult::MoveFirst() {
  const HRESULT hr = Answer("MoveFirst");
  if (SUCCEEDED(hr)) current_ = 0;
  return hr;
}

HRESULT ScriptedQueryResult::MoveNext() {
  const HRESULT hr = Answer("MoveNext");
  if (SUCCEEDED(hr) && current_ < names_.size()) ++current_;
  return hr;
}

HRESULT ScriptedQueryResult::get_EOF(VARIANT_BOOL* eof) {
  const HRESULT hr = Answer("get_EOF");
  if (FAILED(hr)) return hr;
  *eof = current_ >= names_.size() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ScriptedQueryResult::GetText(BSTR* name) {
  // Counted here directly, so Fail has no effect on it and the bound does not apply.
  ++calls_["GetText"];
  if (current_ >= names_.size()) return E_FAIL;
  *name = SysAllocStringLen(names_[current_].data(), static_cast<UINT>(names_[current_].size()));
  return S_OK;
}

HRESULT QueryDataSourceDouble::get_ID(LONG* id) {
  *id = id_;
  return S_OK;
}

HRESULT QueryDataSourceDouble::RunQuery(BSTR query, BSTR fieldIds, IUnknown** out) {
  runs.emplace_back(com::View(query), com::View(fieldIds));
  return result.CopyTo(out);
}

HRESULT QueryDataSourceDouble::Terminate() {
  if (TerminateOnce() && dataset_) dataset_->RemoveDataSource(this);
  return S_OK;
}

HRESULT QueryDataSourceDouble::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicDataSource, ISchematicDataSourceImpl>(this, riid, out)) return S_OK;
  return SchematicChildReference::InternalQueryInterface(riid, out);
}

}  // namespace orvo::testing
