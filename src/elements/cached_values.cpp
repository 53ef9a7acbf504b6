#include "elements/cached_values.h"

#include <utility>

#include "com/guarded.h"
#include "com/text.h"

namespace orvo {

const CachedValues::Entry* CachedValues::Find(std::u16string_view name) const {
  for (size_t i = 0; i < inlineCount_; ++i) {
    if (com::EqualsNoCase(inline_[i].name.View(), name)) return &inline_[i];
  }
  if (more_) {
    for (const Entry& entry : *more_) {
      if (com::EqualsNoCase(entry.name.View(), name)) return &entry;
    }
  }
  return nullptr;
}

CachedValues::Entry* CachedValues::Find(std::u16string_view name) {
  return const_cast<Entry*>(std::as_const(*this).Find(name));
}

void CachedValues::Append(Entry entry) {
  if (inlineCount_ < kInline) {
    inline_[inlineCount_++] = std::move(entry);
    return;
  }
  if (!more_) more_ = std::make_unique<std::vector<Entry>>();
  more_->push_back(std::move(entry));
}

HRESULT CachedValues::Get(std::u16string_view name, VARIANT* value) const {
  if (!value) return E_POINTER;
  VariantInit(value);
  if (!used_) return S_FALSE;
  const Entry* entry = Find(name);
  if (!entry) return E_FAIL;
  return entry->value.CopyTo(value);
}

HRESULT CachedValues::Set(std::u16string_view name, const VARIANT& value) {
  // The list is in use from the first keep on, even one whose copy fails:
  // names not kept then answer E_FAIL.
  used_ = true;
  return com::Guarded([&] {
    Variant copy;
    const HRESULT hr = VariantCopyInd(copy.Put(), const_cast<VARIANT*>(&value));
    if (FAILED(hr)) return hr;
    if (Entry* entry = Find(name)) {
      entry->value = std::move(copy);
    } else {
      Append({SharedName::Of(name), std::move(copy)});
    }
    return S_OK;
  });
}

HRESULT CachedValues::Remove(std::u16string_view name) {
  if (!used_) return S_OK;
  Entry* entry = Find(name);
  if (!entry) return S_FALSE;
  if (more_ && entry >= more_->data() && entry < more_->data() + more_->size()) {
    more_->erase(more_->begin() + (entry - more_->data()));
    return S_OK;
  }
  // An inline entry: the later ones move up, the first of the vector's into
  // the last inline place.
  for (Entry* next = entry + 1; next < inline_ + inlineCount_; ++entry, ++next) {
    *entry = std::move(*next);
  }
  if (more_ && !more_->empty()) {
    inline_[inlineCount_ - 1] = std::move(more_->front());
    more_->erase(more_->begin());
  } else {
    inline_[--inlineCount_] = Entry{};
  }
  return S_OK;
}

void CachedValues::Clear() {
  for (size_t i = 0; i < inlineCount_; ++i) inline_[i] = Entry{};
  inlineCount_ = 0;
  more_.reset();
}

}  // namespace orvo
