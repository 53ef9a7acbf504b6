/*
 * Implements single ownership of a BSTR: text_ is null or a string this object must free. Copying
 * between BStrings throws when memory runs out, while CopyTo reports it as an HRESULT for use in
 * COM methods.
 */
#include "framework/bstring.h"

#include <new>

#include "com/text.h"
#include "framework/hash.h"

namespace {

// A copy of `length` units of `text`; raises std::bad_alloc when none can be made.
BSTR CopyOrThrow(const OLECHAR* text, size_t length) {
  // Checked before the cast to UINT, which would cut a longer 64-bit length down to a wrong,
  // smaller one.
  if (length > UINT32_MAX / sizeof(OLECHAR)) throw std::bad_alloc();
  BSTR copy = SysAllocStringLen(text, static_cast<UINT>(length));
  if (!copy) throw std::bad_alloc();
  return copy;
}

}  // namespace

BString::BString(const OLECHAR* text)
    : text_(text ? CopyOrThrow(text, com::TextLength(text)) : nullptr) {}

BString::BString(std::u16string_view text) : text_(CopyOrThrow(text.data(), text.size())) {}

BString::BString(const BString& other)
    : text_(other.text_ ? CopyOrThrow(other.text_, other.Length()) : nullptr) {}

BString& BString::operator=(const BString& other) {
  // Copying first means a throw leaves this text untouched; the temporary then frees the old one.
  if (this != &other) BString(other).Swap(*this);
  return *this;
}

BString& BString::operator=(BString&& other) noexcept {
  if (this != &other) Attach(other.Detach());
  return *this;
}

void BString::Reset() {
  SysFreeString(std::exchange(text_, nullptr));
}

void BString::Attach(BSTR text) {
  // Attaching the pointer already held must do nothing, or the text would be freed while still in
  // use.
  if (text == text_) return;
  SysFreeString(std::exchange(text_, text));
}

BSTR* BString::Put() {
  Reset();
  return &text_;
}

HRESULT BString::CopyTo(BSTR* out) const {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!text_) return S_OK;
  *out = SysAllocStringLen(text_, Length());
  return *out ? S_OK : E_OUTOFMEMORY;
}

int BString::CompareNoCase(std::u16string_view other) const {
  return com::CompareNoCase(View(), other);
}

bool operator==(const BString& a, const BString& b) {
  // Nulls are settled first because View gives the same empty view for null and for empty text.
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  return a.View() == b.View();
}
