// Counted lists handed out by count and index.
#pragma once

#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "host/carto/report.h"

namespace host::carto {

template <class I>
HRESULT GiveCount(const std::vector<ComPtr<I>>& items, LONG* count) {
  if (!count) return E_POINTER;
  *count = static_cast<LONG>(items.size());
  return S_OK;
}

// The item at `index` (counted); E_INVALIDARG with `outside` as the message for
// an index outside the list.
template <class I>
HRESULT GiveAt(const std::vector<ComPtr<I>>& items, LONG index, I** item,
               std::u16string_view outside) {
  if (!item) return E_POINTER;
  *item = nullptr;
  if (index < 0 || static_cast<size_t>(index) >= items.size()) {
    return ReportError(E_INVALIDARG, outside);
  }
  return items[static_cast<size_t>(index)].CopyTo(item);
}

}  // namespace host::carto
