// Enumerators over a list of objects made when the enumerator is made.
#pragma once

#include <vector>

#include "com/com_object.h"
#include "host/geodatabase/dataset_interfaces.h"

namespace host::geodatabase {

template <class Enum, class Item>
class ListEnumerator final : public com::Object<ListEnumerator<Enum, Item>, Enum> {
 public:
  // The list is taken over by value, so later changes to the caller's own vector do not show in
  // the enumeration.
  explicit ListEnumerator(std::vector<ComPtr<Item>> items) : items_(std::move(items)) {}

  // Gives one item per call. With two items the third call answers S_FALSE with a null item, and
  // so does each further call until Reset.
  HRESULT Next(Item** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    if (next_ >= items_.size()) return S_FALSE;
    return items_[next_++].CopyTo(item);
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  std::vector<ComPtr<Item>> items_;
  size_t next_ = 0;
};

using DatasetEnumerator = ListEnumerator<IEnumDataset, IDataset>;
using DatasetNameEnumerator = ListEnumerator<IEnumDatasetName, IDatasetName>;

// The caller gets null on failure. On success Detach hands over the reference that made held, so
// the caller must release it.
template <class Enum, class Item>
HRESULT MakeEnumerator(std::vector<ComPtr<Item>> items, Enum** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<ListEnumerator<Enum, Item>> made;
  const HRESULT hr = com::MakeObject(&made, std::move(items));
  if (SUCCEEDED(hr)) *out = made.Detach();
  return hr;
}

}  // namespace host::geodatabase
