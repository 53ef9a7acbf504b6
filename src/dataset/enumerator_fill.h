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
  using Enum = EnumInterface<IEnum, IItem, PageBits>;
  return MakeFilledEnumerator<Enum>(
      [&](Enum& made) {
        for (const ComPtr<IItem>& item : items)
          made.Add(item.Get());
      },
      out);
}

}  // namespace orvo
