// The locks of a remote database, as a workspace double lists them to a
// dataset that is about to delete itself.
#pragma once

#include <string>
#include <vector>

#include "com/com_object.h"
#include "host/geodatabase/database_locks.h"

namespace orvo::testing {

struct LockEntry {
  std::u16string datasetName;
  LONG type = kDatabaseSchemaLock;
  VARIANT_BOOL own = VARIANT_FALSE;
};

// How a workspace double answers for its locks.
enum class LockListing {
  kNotAnswered,    // no IDatabaseLocks
  kNoEnumeration,  // get_Locks gives nothing
  kListed,
};

class DatabaseLockDouble final : public com::Object<DatabaseLockDouble, IDatabaseLock> {
 public:
  explicit DatabaseLockDouble(LockEntry entry) : entry_(std::move(entry)) {}

  HRESULT get_LockType(LONG* type) override {
    if (!type) return E_POINTER;
    *type = entry_.type;
    return S_OK;
  }
  HRESULT get_DatasetName(BSTR* name) override {
    if (!name) return E_POINTER;
    *name =
        SysAllocStringLen(entry_.datasetName.data(), static_cast<UINT>(entry_.datasetName.size()));
    return S_OK;
  }
  HRESULT get_IsOwnLock(VARIANT_BOOL* own) override {
    if (!own) return E_POINTER;
    *own = entry_.own;
    return S_OK;
  }
  ORVO_RESERVED_SLOT_IMPL(1)
  ORVO_RESERVED_SLOT_IMPL(2)
  ORVO_RESERVED_SLOT_IMPL(3)
  ORVO_RESERVED_SLOT_IMPL(4)
  ORVO_RESERVED_SLOT_IMPL(6)
  ORVO_RESERVED_SLOT_IMPL(8)

 private:
  LockEntry entry_;
};

class DatabaseLockListDouble final : public com::Object<DatabaseLockListDouble, IEnumDatabaseLock> {
 public:
  explicit DatabaseLockListDouble(const std::vector<LockEntry>& entries) {
    for (const LockEntry& entry : entries) {
      ComPtr<DatabaseLockDouble> lock;
      com::MakeObject(&lock, entry);
      locks_.push_back(ComPtr<IDatabaseLock>(lock.Get()));
    }
  }

  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT Next(IDatabaseLock** lock) override {
    if (!lock) return E_POINTER;
    *lock = nullptr;
    if (next_ >= locks_.size()) return S_FALSE;
    return locks_[next_++].CopyTo(lock);
  }

 private:
  std::vector<ComPtr<IDatabaseLock>> locks_;
  size_t next_ = 0;
};

// IDatabaseLocks on an object of its own that its owner answers for.
class DatabaseLocksPart final : public IDatabaseLocks {
 public:
  explicit DatabaseLocksPart(IUnknown* owner) : owner_(owner) {}
  HRESULT QueryInterface(REFIID riid, void** object) override {
    return owner_->QueryInterface(riid, object);
  }
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }

  HRESULT get_Locks(IEnumDatabaseLock** locks) override {
    if (!locks) return E_POINTER;
    *locks = nullptr;
    if (listing == LockListing::kNoEnumeration) return S_OK;
    ComPtr<DatabaseLockListDouble> list;
    const HRESULT hr = com::MakeObject(&list, entries);
    if (SUCCEEDED(hr)) *locks = list.Detach();
    return hr;
  }

  LockListing listing = LockListing::kNotAnswered;
  std::vector<LockEntry> entries;

 private:
  IUnknown* owner_;
};

}  // namespace orvo::testing
