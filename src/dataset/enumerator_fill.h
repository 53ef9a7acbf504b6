// Handing out a new enumerator of the items a dataset collected.
#pragma once

#include <new>
#include <vector>

#include "com/com_ptr.h"
#include "frame/enum_interface.h"

namespace orvo {

// A new enumerator (pages of 2^PageBits items) of `items`, in their order, into
// `out`; E_OUTOFMEMORY (and a null out) when it cannot be filled.
template <class IEnum, class IItem, unsigned PageBits>
HRESULT HandOutEnumerator(const std::vector<ComPtr<IItem>>& items, IEnum** out) {
  *out = nullptr;
  try {
    auto* made = new EnumInterface<IEnum, IItem, PageBits>();
    ComPtr<IEnum> enumerator;
    enumerator.Attach(made);  // the construction reference
    for (const ComPtr<IItem>& item : items)
      made->Add(item.Get());
    *out = enumerator.Detach();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace orvo
