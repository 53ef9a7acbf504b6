#include "elements/cached_values.h"

#include <utility>

#include "com/guarded.h"
#include "com/text.h"

namespace orvo {

ptrdiff_t CachedValues::Find(std::u16string_view name) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (com::EqualsNoCase(entries_[i].name.View(), name)) return static_cast<ptrdiff_t>(i);
  }
  return -1;
}

HRESULT CachedValues::Get(std::u16string_view name, VARIANT* value) const {
  if (!value) return E_POINTER;
  VariantInit(value);
  if (!used_) return S_FALSE;
  const ptrdiff_t at = Find(name);
  if (at < 0) return E_FAIL;
  return entries_[static_cast<size_t>(at)].value.CopyTo(value);
}

HRESULT CachedValues::Set(std::u16string_view name, const VARIANT& value) {
  // The list is in use from the first keep on, even one whose copy fails:
  // names not kept then answer E_FAIL.
  used_ = true;
  return com::Guarded([&] {
    Variant copy;
    const HRESULT hr = VariantCopyInd(copy.Put(), const_cast<VARIANT*>(&value));
    if (FAILED(hr)) return hr;
    const ptrdiff_t at = Find(name);
    if (at >= 0) {
      entries_[static_cast<size_t>(at)].value = std::move(copy);
    } else {
      // An element keeps a value per attribute of its class, seldom one alone:
      // room for two at the first spares a second allocation.
      if (entries_.empty()) entries_.reserve(2);
      entries_.push_back({SharedName::Of(name), std::move(copy)});
    }
    return S_OK;
  });
}

HRESULT CachedValues::Remove(std::u16string_view name) {
  if (!used_) return S_OK;
  const ptrdiff_t at = Find(name);
  if (at < 0) return S_FALSE;
  entries_.erase(entries_.begin() + at);
  return S_OK;
}

}  // namespace orvo
