// VARIANTs that tests of kept and streamed values are made of: arrays of
// VARIANTs, arrays nested in arrays, and references.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "com/safearray.h"
#include "framework/variant.h"

namespace test_support {

// A VT_ARRAY | VT_VARIANT holding copies of `elements` (references stay
// references), in their order.
inline Variant VariantArray(std::initializer_list<VARIANT> elements) {
  Variant array;
  array.Put()->vt = VT_ARRAY | VT_VARIANT;
  array.GetAddress()->parray =
      SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(elements.size()));
  LONG at = 0;
  for (VARIANT element : elements) {
    EXPECT_EQ(SafeArrayPutElement(array.Get().parray, &at, &element), S_OK);
    ++at;
  }
  return array;
}

// `inner` in `levels` arrays of one VARIANT each.
inline Variant Nested(const VARIANT& inner, int levels) {
  Variant value(inner);
  for (int i = 0; i < levels; ++i) value = VariantArray({value.Get()});
  return value;
}

// A VT_BYREF VARIANT of `type` referring to `target`; it owns nothing.
inline VARIANT Reference(VARTYPE type, void* target) {
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = static_cast<VARTYPE>(VT_BYREF | type);
  reference.byref = target;
  return reference;
}

}  // namespace test_support
