// SafeArray: lists handed out or taken as a VARIANT holding a one-dimensional
// SAFEARRAY.
//
// Writing: the owner names the element type, the elements and their count, and
// CopyToVariant makes a new vector of copies in a VARIANT (VT_EMPTY for no
// elements at all).
//
// Reading: the wrapper takes the caller's VARIANT as it is (not duplicated) and
// keeps its array locked until the wrapper goes away, following one level of
// VT_BYREF. Only a one-dimensional array of the expected element type is read;
// anything else reads as no elements.
#pragma once

#include <cstdint>

#include "com/safearray.h"
#include "com/variant.h"

namespace orvo {

class SafeArray {
 public:
  // A wrapper for writing: nothing to read.
  SafeArray();
  // A wrapper reading `source`, which must outlive it, as elements of `expected`.
  SafeArray(const VARIANT& source, VARTYPE expected);
  virtual ~SafeArray();
  SafeArray(const SafeArray&) = delete;
  SafeArray& operator=(const SafeArray&) = delete;

  // The elements to write: `count` elements of `type` at `data` (VARIANTs for
  // VT_VARIANT, BSTRs for VT_BSTR, interface pointers for VT_UNKNOWN and
  // VT_DISPATCH, the plain values otherwise).
  void SetElements(VARTYPE type, const void* data, LONG count);

  // Clears `out` and fills it with a new vector of copies of the elements (texts
  // duplicated, interfaces AddRef'ed, variants copied): VT_ARRAY | type, lower
  // bound 0. Without elements (null data) `out` is VT_EMPTY. E_POINTER for a null
  // out; E_INVALIDARG for a type a vector cannot hold; E_OUTOFMEMORY, or the
  // copy's failure, with `out` VT_EMPTY.
  HRESULT CopyToVariant(VARIANT* out) const;

  // The elements read: their count and the first of them (null when none).
  LONG Count() const { return count_; }
  VARTYPE ElementType() const { return elementType_; }
  const void* Data() const { return data_; }
  template <class T>
  const T* Elements() const {
    return static_cast<const T*>(data_);
  }

 private:
  SAFEARRAY* HeldArray() const;

  VARIANT held_;  // the caller's VARIANT, shallow; VT_EMPTY when writing
  VARTYPE elementType_ = VT_EMPTY;
  const void* data_ = nullptr;
  LONG count_ = 0;
};

}  // namespace orvo
