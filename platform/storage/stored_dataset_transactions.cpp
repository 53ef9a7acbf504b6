// The storage transactions of a stored dataset (IStoredDatasetTransaction).
//
// Each stands on a transaction of the host workspace's connection, which nests
// inside an open edit session or another transaction as a savepoint. The
// dataset keeps the host's tokens in a stack and hands out each one's place in
// it, so a token names exactly one open transaction, and only the innermost.
#include <string>

#include "com/guarded.h"
#include "com/text.h"
#include "host/geodatabase/ids.h"
#include "storage/report.h"
#include "storage/stored_dataset.h"

namespace storage {

namespace {

// The most transactions a dataset keeps open, the largest token there is.
constexpr size_t kMostOpenTransactions = 0xFFFF;

}  // namespace

HRESULT StoredDataset::Begin(USHORT* token) {
  if (!token) return E_POINTER;
  *token = 0;
  HRESULT hr = CheckLive();
  if (FAILED(hr)) return hr;
  return com::Guarded([&] {
    if (transactions_.size() >= kMostOpenTransactions) {
      return ReportError(E_FAIL, u"Too many storage transactions are open");
    }
    // Room first, so that an open transaction is never left without its token.
    transactions_.reserve(transactions_.size() + 1);
    IWorkspaceSql* sql = workspace_->Sql();
    if (!sql) return ReportError(E_FAIL, u"The workspace has no transactions");
    ULONG host = 0;
    HRESULT hr = sql->BeginTransaction(&host);
    if (FAILED(hr)) return hr;
    transactions_.push_back(host);
    *token = static_cast<USHORT>(transactions_.size());
    return S_OK;
  });
}

HRESULT StoredDataset::Commit(USHORT token) {
  return EndTransaction(token, true);
}

HRESULT StoredDataset::Abort(USHORT token) {
  return EndTransaction(token, false);
}

HRESULT StoredDataset::EndTransaction(USHORT token, bool commit) {
  if (token == 0 || token != transactions_.size()) {
    return com::Guarded([&] {
      return ReportError(E_INVALIDARG, u"The storage transaction " +
                                           com::Utf8ToUtf16(std::to_string(token)) +
                                           u" is not the innermost open one");
    });
  }
  // The stack holds a token only while the workspace gave it one.
  IWorkspaceSql* sql = workspace_->Sql();
  const ULONG host = transactions_.back();
  const HRESULT hr = commit ? sql->CommitTransaction(host) : sql->AbortTransaction(host);
  // A failed commit leaves the transaction open for another try, except one
  // SQLite took back by itself, which the failed commit has ended.
  if (SUCCEEDED(hr) || hr == GDB_E_TRANSACTION_LOST) transactions_.pop_back();
  return hr;
}

}  // namespace storage
