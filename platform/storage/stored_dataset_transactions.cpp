// The storage transactions of a stored dataset (IStoredDatasetTransaction).
//
// Each stands on a transaction of the host workspace's connection, which nests
// inside an open edit session or another transaction as a savepoint. The
// dataset keeps the host's tokens in a stack and hands out each one's place in
// it, so a token names exactly one open transaction, and only the innermost.
//
// The host can take transactions back without the dataset: an edit session
// stopped without saving takes every one inside it, and so does SQLite when it
// takes back what they joined. Each call first drops those from the top of the
// stack, so their tokens answer why, and the next Begin starts where the open
// ones end.
#include <string>

#include "framework/bstring.h"
#include "com/guarded.h"
#include "com/text.h"
#include "host/geodatabase/ids.h"
#include "storage/report.h"
#include "storage/stored_dataset.h"

namespace storage {

namespace {

// The most transactions a dataset keeps open, the largest token there is.
constexpr size_t kMostOpenTransactions = 0xFFFF;

std::u16string TokenText(USHORT token) {
  return com::Utf8ToUtf16(std::to_string(token));
}

}  // namespace

HRESULT StoredDataset::Begin(USHORT* token) {
  if (!token) return E_POINTER;
  *token = 0;
  HRESULT hr = CheckLive();
  if (FAILED(hr)) return hr;
  return com::Guarded([&] {
    HRESULT hr = DropThrownAwayTransactions();
    if (FAILED(hr)) return hr;
    if (transactions_.size() >= kMostOpenTransactions) {
      return ReportError(E_FAIL, u"Too many storage transactions are open");
    }
    // Room first, so that an open transaction is never left without its token.
    transactions_.reserve(transactions_.size() + 1);
    IWorkspaceSql* sql = workspace_->Sql();
    if (!sql) return ReportError(E_FAIL, u"The workspace has no transactions");
    ULONG host = 0;
    hr = sql->BeginTransaction(&host);
    if (FAILED(hr)) return hr;
    transactions_.push_back(host);
    *token = static_cast<USHORT>(transactions_.size());
    // The places above the new token no longer name what was thrown away there.
    thrownAway_.clear();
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
  return com::Guarded([&] {
    HRESULT hr = DropThrownAwayTransactions();
    if (FAILED(hr)) return hr;
    for (const ThrownAwayTransaction& gone : thrownAway_) {
      if (gone.token == token) {
        return ReportError(GDB_E_TRANSACTION_LOST, u"The storage transaction " +
                                                       TokenText(token) +
                                                       u" was taken back: " + gone.reason);
      }
    }
    if (token == 0 || token != transactions_.size()) {
      return ReportError(E_INVALIDARG, u"The storage transaction " + TokenText(token) +
                                           u" is not the innermost open one");
    }
    // The stack holds a token only while the workspace gave it one.
    IWorkspaceSql* sql = workspace_->Sql();
    const ULONG host = transactions_.back();
    hr = commit ? sql->CommitTransaction(host) : sql->AbortTransaction(host);
    // A failed commit leaves the transaction open for another try, except one
    // SQLite took back by itself, which the failed commit has ended.
    if (SUCCEEDED(hr) || hr == GDB_E_TRANSACTION_LOST) transactions_.pop_back();
    return hr;
  });
}

HRESULT StoredDataset::DropThrownAwayTransactions() {
  // The host throws away only its innermost levels, so the first open
  // transaction from the top ends the search.
  while (!transactions_.empty()) {
    BString reason;
    const HRESULT hr = workspace_->Sql()->TakeThrownAwayReason(transactions_.back(), reason.Put());
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
    const auto token = static_cast<USHORT>(transactions_.size());
    transactions_.pop_back();  // the host has forgotten it, whatever follows
    thrownAway_.push_back({token, std::u16string(reason.View())});
  }
  return S_OK;
}

}  // namespace storage
