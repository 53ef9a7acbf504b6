// TrackedUnknown: a bare counted object that records its releases, for tests of
// containers that hold interface pointers.
#pragma once

#include <vector>

#include "com/unknown.h"

namespace orvo::testing {

class TrackedUnknown final : public IUnknown {
 public:
  explicit TrackedUnknown(int id = 0, std::vector<int>* releaseLog = nullptr)
      : id_(id), log_(releaseLog) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(riid == IUnknown::iid)) return E_NOINTERFACE;
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  // The object stays alive whatever the count, so tests can read it.
  ULONG Release() override {
    if (log_) log_->push_back(id_);
    return --refs_;
  }

  ULONG Refs() const { return refs_; }

 private:
  int id_;
  std::vector<int>* log_;
  ULONG refs_ = 1;
};

}  // namespace orvo::testing
