// The locks of a remote database, as a workspace double lists them to a
// dataset that is about to delete itself.
#pragma once

#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/com_object.h"
#include "host/geodatabase/database_locks.h"
#include "support/call_recorder.h"
#include "support/part_of.h"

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

// The listing writes "Locks.Reset" and "Locks.Next" into its workspace's
// recorder, which it keeps alive, and fails as that recorder is told.
class DatabaseLockListDouble final : public com::Object<DatabaseLockListDouble, IEnumDatabaseLock> {
 public:
  DatabaseLockListDouble(const std::vector<LockEntry>& entries, IUnknown* owner,
                         CallRecorder* recorder)
      : owner_(owner), recorder_(recorder) {
    for (const LockEntry& entry : entries) {
      ComPtr<DatabaseLockDouble> lock;
      com::MakeObject(&lock, entry);
      locks_.push_back(ComPtr<IDatabaseLock>(lock.Get()));
    }
  }

  HRESULT Reset() override {
    const HRESULT hr = Told("Locks.Reset");
    if (SUCCEEDED(hr)) next_ = 0;
    return hr;
  }
  HRESULT Next(IDatabaseLock** lock) override {
    if (!lock) return E_POINTER;
    *lock = nullptr;
    const HRESULT hr = Told("Locks.Next");
    if (FAILED(hr)) return hr;
    if (next_ >= locks_.size()) return S_FALSE;
    return locks_[next_++].CopyTo(lock);
  }

 private:
  HRESULT Told(const char* operation) { return recorder_ ? recorder_->Told(operation) : S_OK; }

  ComPtr<IUnknown> owner_;
  CallRecorder* recorder_;
  std::vector<ComPtr<IDatabaseLock>> locks_;
  size_t next_ = 0;
};

// IDatabaseLocks on an object of its own that its owner answers for. With a
// recorder it writes "get_Locks" there and fails as the recorder is told.
class DatabaseLocksPart final : public PartOf<IDatabaseLocks> {
 public:
  explicit DatabaseLocksPart(IUnknown* owner, CallRecorder* recorder = nullptr)
      : PartOf(owner), recorder_(recorder) {}

  HRESULT get_Locks(IEnumDatabaseLock** locks) override {
    if (!locks) return E_POINTER;
    *locks = nullptr;
    HRESULT hr = recorder_ ? recorder_->Told("get_Locks") : S_OK;
    if (FAILED(hr) || listing == LockListing::kNoEnumeration) return hr;
    ComPtr<DatabaseLockListDouble> list;
    hr = com::MakeObject(&list, entries, owner, recorder_);
    if (SUCCEEDED(hr)) *locks = list.Detach();
    return hr;
  }

  LockListing listing = LockListing::kNotAnswered;
  std::vector<LockEntry> entries;

 private:
  CallRecorder* recorder_;
};

}  // namespace orvo::testing
