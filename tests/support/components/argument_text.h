// The arguments a recording double receives, written as text so that a test
// can compare a journal with the calls it expects.
#pragma once

#include <charconv>
#include <string>

#include "com/safearray.h"
#include "com/text.h"
#include "com/variant.h"

namespace components_test {

inline std::string ArgumentText(const VARIANT& value);

namespace argument_detail {

// A one-dimensional array of texts or VARIANTs as "[a, b]".
inline std::string ArrayText(const VARIANT& value) {
  SAFEARRAY* array = value.parray;
  LONG lower = 0, upper = -1;
  if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
      FAILED(SafeArrayGetUBound(array, 1, &upper))) {
    return "vt " + std::to_string(value.vt);
  }
  std::string text = "[";
  for (LONG i = lower; i <= upper; ++i) {
    if (i > lower) text += ", ";
    VARIANT element;
    VariantInit(&element);
    if (value.vt == (VT_ARRAY | VT_BSTR)) {
      BSTR item = nullptr;
      if (SUCCEEDED(SafeArrayGetElement(array, &i, &item))) {
        element.vt = VT_BSTR;
        element.bstrVal = item;
      }
    } else {
      SafeArrayGetElement(array, &i, &element);
    }
    text += ArgumentText(element);
    VariantClear(&element);
  }
  return text + "]";
}

}  // namespace argument_detail

// A BSTR as its text, a number as its digits (a double in its shortest form),
// a Boolean as "true" or "false", an interface as "unknown", an array of texts
// or VARIANTs as "[a, b]".
inline std::string ArgumentText(const VARIANT& value) {
  if (value.vt == (VT_ARRAY | VT_BSTR) || value.vt == (VT_ARRAY | VT_VARIANT)) {
    return argument_detail::ArrayText(value);
  }
  switch (value.vt) {
    case VT_BSTR:
      return com::Utf16ToUtf8(com::View(value.bstrVal));
    case VT_I4:
      return std::to_string(value.lVal);
    case VT_I2:
      return std::to_string(value.iVal);
    case VT_R8: {
      char digits[32];
      const auto written = std::to_chars(digits, digits + sizeof(digits), value.dblVal);
      return std::string(digits, written.ptr);
    }
    case VT_BOOL:
      return value.boolVal ? "true" : "false";
    case VT_NULL:
      return "null";
    case VT_UNKNOWN:
      return "unknown";
    case VT_EMPTY:
      return "empty";
    default:
      return "vt " + std::to_string(value.vt);
  }
}

}  // namespace components_test
