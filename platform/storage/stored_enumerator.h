// StoredEnumerator: a list of stored objects handed out one at a time.
#pragma once

#include <vector>

#include "com/com_object.h"
#include "storage/interfaces.h"

namespace storage {

template <class IEnum>
class StoredEnumerator final : public com::Object<StoredEnumerator<IEnum>, IEnum> {
 public:
  using Item = typename IEnum::item_interface;

  // The list is taken over here and no member changes it afterwards, so get_Count gives the same
  // number throughout a walk, items already handed out included.
  explicit StoredEnumerator(std::vector<ComPtr<Item>> items) : items_(std::move(items)) {}

  HRESULT Next(Item** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    // At the end *item is already null, and further calls answer S_FALSE again until Reset.
    if (next_ >= items_.size()) return S_FALSE;
    return items_[next_++].CopyTo(item);
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(items_.size());
    return S_OK;
  }

 private:
  std::vector<ComPtr<Item>> items_;
  size_t next_ = 0;
};

// Hands `items` out as a new enumerator.
template <class IEnum>
HRESULT MakeStoredEnumerator(std::vector<ComPtr<typename IEnum::item_interface>> items,
                             IEnum** enumerator) {
  if (!enumerator) return E_POINTER;
  *enumerator = nullptr;
  // made holds a reference while the object is built and drops it on return, so the caller's
  // pointer needs the AddRef below to outlive this function.
  ComPtr<StoredEnumerator<IEnum>> made;
  const HRESULT hr = com::MakeObject(&made, std::move(items));
  if (FAILED(hr)) return hr;
  *enumerator = made.Get();
  (*enumerator)->AddRef();
  return S_OK;
}

}  // namespace storage
