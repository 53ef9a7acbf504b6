/*
 * Keeps named values, matched without regard to case, in a fixed inline array that spills into a
 * vector once full. Set copies the caller's value and Keep takes it over; Get copies out and Lend
 * points into the entry, which holds only until the list next changes. used_ tells a list never
 * written to from one that lacks the name.
 */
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

CachedValues::Entry& CachedValues::Append(Entry entry) {
  if (inlineCount_ < kInline) {
    inline_[inlineCount_] = std::move(entry);
    return inline_[inlineCount_++];
  }
  if (!more_) more_ = std::make_unique<std::vector<Entry>>();
  return more_->emplace_back(std::move(entry));
}

HRESULT CachedValues::Get(std::u16string_view name, VARIANT* value) const {
  if (!value) return E_POINTER;
  VariantInit(value);
  if (!used_) return S_FALSE;
  const Entry* entry = Find(name);
  if (!entry) return E_FAIL;
  return entry->value.CopyTo(value);
}

const Variant& CachedValues::Put(std::u16string_view name, Variant& value) {
  Entry* entry = Find(name);
  if (!entry) entry = &Append({SharedName::Of(name), Variant()});
  entry->value = std::move(value);
  return entry->value;
}

HRESULT CachedValues::Set(std::u16string_view name, const VARIANT& value) {
  // The list is in use from the first keep on, even one whose copy fails:
  // names not kept then answer E_FAIL.
  used_ = true;
  return com::Guarded([&] {
    Variant copy;
    const HRESULT hr = VariantCopyInd(copy.Put(), const_cast<VARIANT*>(&value));
    if (FAILED(hr)) return hr;
    Put(name, copy);
    return S_OK;
  });
}

const VARIANT* CachedValues::Lend(std::u16string_view name) const {
  const Entry* entry = used_ ? Find(name) : nullptr;
  return entry ? &entry->value.Get() : nullptr;
}

const VARIANT* CachedValues::Keep(std::u16string_view name, VARIANT* value) {
  // A by-reference value points at storage owned elsewhere, so it is copied through the reference,
  // and null tells the caller it still has its own.
  if (value->vt & VT_BYREF) {
    Set(name, *value);
    return nullptr;
  }
  used_ = true;
  Variant taken;
  taken.Attach(value);
  const VARIANT* kept = nullptr;
  com::Guarded([&] {
    kept = &Put(name, taken).Get();
    return S_OK;
  });
  // What could not be kept goes back to the caller.
  if (!kept) taken.Detach(value);
  return kept;
}

HRESULT CachedValues::Remove(std::u16string_view name) {
  if (!used_) return S_OK;
  Entry* entry = Find(name);
  if (!entry) return S_FALSE;
  // The entry's address tells which store holds it.
  if (more_ && entry >= more_->data() && entry < more_->data() + more_->size()) {
    more_->erase(more_->begin() + (entry - more_->data()));
    return S_OK;
  }
  // An inline entry: the later ones move up, the first of the vector's into
  // the last inline place.
  for (Entry* next = entry + 1; next < inline_ + inlineCount_; ++entry, ++next) {
    *entry = std::move(*next);
  }
  // Keeps the array full while the vector has entries: with a, b, c inline and d, e behind,
  // removing a leaves b, c, d and e, and inlineCount_ stays 3.
  if (more_ && !more_->empty()) {
    inline_[inlineCount_ - 1] = std::move(more_->front());
    more_->erase(more_->begin());
  } else {
    inline_[--inlineCount_] = Entry{};
  }
  return S_OK;
}

// used_ is not reset, so after an earlier Set, Get answers E_FAIL rather than S_FALSE.
void CachedValues::Clear() {
  for (size_t i = 0; i < inlineCount_; ++i) inline_[i] = Entry{};
  inlineCount_ = 0;
  more_.reset();
}

}  // namespace orvo
