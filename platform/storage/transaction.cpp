/*
 * Holds one host transaction: Begin keeps the token that Commit or the destructor hands back, and
 * open_ tells whether there is anything left to abort.
 */
#include "storage/transaction.h"

#include "storage/report.h"

namespace storage {

Transaction::~Transaction() {
  if (!open_) return;
  KeptErrorInfo kept;
  sql_->AbortTransaction(token_);
}

HRESULT Transaction::Begin() {
  if (!sql_) return E_POINTER;
  const HRESULT hr = sql_->BeginTransaction(&token_);
  open_ = SUCCEEDED(hr);
  return hr;
}

HRESULT Transaction::Commit() {
  if (!open_) return E_UNEXPECTED;
  const HRESULT hr = sql_->CommitTransaction(token_);
  // After a failed commit open_ stays true, so the destructor still aborts.
  if (SUCCEEDED(hr)) open_ = false;
  return hr;
}

}  // namespace storage
