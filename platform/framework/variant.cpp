/*
 * Gives a VARIANT value semantics: constructors set tag and payload, copies go through VariantCopy
 * unless the type owns nothing and a memcpy will do, and Attach, Detach and the last step of a
 * conversion hand the bits over with MoveBits. CopyOf reports failure by exception through
 * RaiseCopyFailure. Copy, CopyTo and ChangeType answer an HRESULT instead.
 */
#include "framework/variant.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "com/bstr.h"
#include "com/variant_ownership.h"

namespace {

[[noreturn]] void RaiseCopyFailure(HRESULT hr) {
  if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
  throw std::invalid_argument("the VARIANT cannot be copied");
}

// Moves the bits of `from` into `to` and leaves `from` VT_EMPTY; `to` must hold nothing.
void MoveBits(VARIANT* to, VARIANT* from) {
  std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), sizeof(VARIANT));
  // Without this both VARIANTs would own the same payload, and clearing both would release it
  // twice.
  from->vt = VT_EMPTY;
  from->wReserved1 = from->wReserved2 = from->wReserved3 = 0;
}

BSTR CopyOrThrow(std::u16string_view text) {
  BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!copy) throw std::bad_alloc();
  return copy;
}

}  // namespace

void Variant::CopyOf(const VARIANT& value) {
  // Records and value lists copy mostly numbers and nulls: those skip the
  // general copy.
  if (com::OwnsNothing(value.vt)) {
    std::memcpy(static_cast<void*>(&value_), static_cast<const void*>(&value), sizeof(VARIANT));
    return;
  }
  // VariantCopy clears its destination first, so the destination must already be a valid VARIANT.
  VariantInit(&value_);
  const HRESULT hr = VariantCopy(&value_, &value);
  if (FAILED(hr)) RaiseCopyFailure(hr);
}


Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}


Variant::Variant(bool value) : Variant() {
  value_.vt = VT_BOOL;
  value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(SHORT value) : Variant() {
  value_.vt = VT_I2;
  value_.iVal = value;
}

Variant::Variant(LONG value) : Variant() {
  value_.vt = VT_I4;
  value_.lVal = value;
}

Variant::Variant(LONGLONG value) : Variant() {
  value_.vt = VT_I8;
  value_.llVal = value;
}

Variant::Variant(float value) : Variant() {
  value_.vt = VT_R4;
  value_.fltVal = value;
}

Variant::Variant(double value) : Variant() {
  value_.vt = VT_R8;
  value_.dblVal = value;
}

Variant::Variant(const OLECHAR* text) : Variant(text ? std::u16string_view(text) : u"") {}

Variant::Variant(std::u16string_view text) : Variant() {
  value_.bstrVal = CopyOrThrow(text);
  // Tagged only once the text is allocated: this constructor delegates, so the destructor runs if
  // CopyOrThrow throws, and it must not meet VT_BSTR without a text.
  value_.vt = VT_BSTR;
}

Variant::Variant(IUnknown* object) : Variant() {
  value_.vt = VT_UNKNOWN;
  value_.punkVal = object;
  if (object) object->AddRef();
}

HRESULT Variant::Copy(const VARIANT* source) {
  if (!source) return E_POINTER;
  if (source == &value_) return S_OK;
  if (IsBareNumber(source->vt) || com::OwnsNothing(source->vt)) {
    if (MayOwn(value_.vt)) VariantClear(&value_);
    std::memcpy(static_cast<void*>(&value_), static_cast<const void*>(source), sizeof(VARIANT));
    return S_OK;
  }
  VARIANT copy;
  VariantInit(&copy);
  const HRESULT hr = VariantCopy(&copy, source);
  VariantClear(&value_);
  // A failed copy also drops the old value; a failed ChangeType keeps it.
  if (FAILED(hr)) return hr;
  MoveBits(&value_, &copy);
  return S_OK;
}

HRESULT Variant::CopyTo(VARIANT* dest) const {
  if (!dest) return E_POINTER;
  return VariantCopy(dest, &value_);
}

void Variant::Attach(VARIANT* source) {
  if (!source || source == &value_) return;
  if (MayOwn(value_.vt)) VariantClear(&value_);
  MoveBits(&value_, source);
}

void Variant::Detach(VARIANT* dest) {
  if (!dest || dest == &value_) return;
  // `dest` is overwritten without being cleared, so it must own nothing; CopyTo, by contrast,
  // clears it through VariantCopy.
  MoveBits(dest, &value_);
}

VARIANT* Variant::Put() {
  if (MayOwn(value_.vt)) {
    // A function filling an out VARIANT may overwrite it without clearing, so an owned value must
    // go first.
    VariantClear(&value_);
  } else {
    Reset();
  }
  return &value_;
}

HRESULT Variant::ChangeType(VARTYPE type) {
  return ChangeType(type, &value_);
}

HRESULT Variant::ChangeType(VARTYPE type, const VARIANT* source) {
  if (!source) return E_POINTER;
  VARIANT converted;
  VariantInit(&converted);
  const HRESULT hr = VariantChangeType(&converted, source, 0, type);
  if (FAILED(hr)) return hr;
  // Clearing waits until the result exists, since `source` may be &value_, as in the one-argument
  // form.
  VariantClear(&value_);
  MoveBits(&value_, &converted);
  return S_OK;
}
