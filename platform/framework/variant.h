// Variant: the owner of one VARIANT.
//
// It holds what its VARIANT owns (a string, an array, an interface reference)
// and clears it on destruction. Copies are deep (VariantCopy); a copy that
// cannot be made raises std::bad_alloc when memory runs out and
// std::invalid_argument for a VARIANT of a type that cannot be copied.
#pragma once

#include <string_view>

#include "com/types.h"
#include "com/unknown.h"
#include "com/variant.h"

class Variant {
 public:
  Variant() { Reset(); }
  // A deep copy of `value`.
  explicit Variant(const VARIANT& value) {
    if (IsBareNumber(value.vt)) {
      value_ = value;
    } else {
      CopyOf(value);
    }
  }
  Variant(const Variant& other) : Variant(other.value_) {}
  Variant(Variant&& other) noexcept : value_(other.value_) { other.Reset(); }
  // Only what VariantClear would let go of is handed to it: a record or a
  // list of values dies without a call per number.
  ~Variant() {
    if (MayOwn(value_.vt)) VariantClear(&value_);
  }
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept {
    if (this != &other) {
      if (MayOwn(value_.vt)) VariantClear(&value_);
      value_ = other.value_;
      other.Reset();
    }
    return *this;
  }

  // VT_BOOL, VT_I2, VT_I4, VT_I8, VT_R4, VT_R8.
  explicit Variant(bool value);
  explicit Variant(SHORT value);
  explicit Variant(LONG value);
  explicit Variant(LONGLONG value);
  explicit Variant(float value);
  explicit Variant(double value);
  // VT_BSTR with a copy of the text (a null text gives the empty BSTR). Raises
  // std::bad_alloc when the copy cannot be made.
  explicit Variant(const OLECHAR* text);
  explicit Variant(std::u16string_view text);
  // VT_UNKNOWN holding a new reference (null gives a VT_UNKNOWN null).
  explicit Variant(IUnknown* object);

  VARTYPE Type() const { return value_.vt; }
  const VARIANT& Get() const { return value_; }
  // The held VARIANT, for in/out arguments; whatever is written there is owned.
  VARIANT* GetAddress() { return &value_; }

  // Frees what is held and becomes VT_EMPTY.
  HRESULT Clear() { return VariantClear(&value_); }
  // Replaces what is held by a deep copy of `source`; on failure the variant is
  // VT_EMPTY and the failure is answered.
  HRESULT Copy(const VARIANT* source);
  // A deep copy into `dest`, which is cleared first.
  HRESULT CopyTo(VARIANT* dest) const;
  // Frees what is held and adopts `source`'s content; `source` becomes VT_EMPTY.
  void Attach(VARIANT* source);
  // Moves the content into `dest` (whose own content is not freed: it must hold
  // nothing) and becomes VT_EMPTY.
  void Detach(VARIANT* dest);
  // Frees what is held and answers the VARIANT an out argument fills.
  VARIANT* Put();
  // Converts in place to `type` (VariantChangeType); on failure the value is
  // unchanged and the failure answered.
  HRESULT ChangeType(VARTYPE type);
  // Becomes `source` converted to `type`; on failure this value is unchanged.
  HRESULT ChangeType(VARTYPE type, const VARIANT* source);

 private:
  // False only for values that own nothing (VariantClear frees arrays,
  // strings and objects, and nothing of a reference).
  static bool MayOwn(VARTYPE type) {
    return (type & VT_ARRAY) || type == VT_BSTR || type == VT_UNKNOWN || type == VT_DISPATCH;
  }
  // The values records hold most, which a copy takes as bits without a call.
  static bool IsBareNumber(VARTYPE type) {
    return type == VT_EMPTY || type == VT_NULL || type == VT_I4 || type == VT_R8 ||
           type == VT_I2 || type == VT_BOOL;
  }
  // The copy of a value that may own something.
  void CopyOf(const VARIANT& value);
  // VT_EMPTY, as VariantInit leaves a VARIANT, without a call.
  void Reset() {
    value_.vt = VT_EMPTY;
    value_.wReserved1 = value_.wReserved2 = value_.wReserved3 = 0;
  }

  VARIANT value_;
};
