// The arguments a recording double receives, written as text so that a test
// can compare a journal with the calls it expects.
#pragma once

#include <charconv>
#include <string>

#include "com/text.h"
#include "com/variant.h"

namespace components_test {

// A BSTR as its text, a number as its digits (a double in its shortest form),
// a Boolean as "true" or "false", an interface as "unknown".
inline std::string ArgumentText(const VARIANT& value) {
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
