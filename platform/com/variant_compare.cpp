// VarCmp. The locale is accepted and ignored; of the flags only NORM_IGNORECASE
// counts. References are read through.
// - Either side VT_NULL: VARCMP_NULL.
// - Two texts: exactly, by UTF-16 code units (a prefix sorts first), or with
//   NORM_IGNORECASE under com::CompareNoCase. VT_EMPTY against a text is "".
// - A text against any other value: the other side decides how the text is read.
//   Against R4, R8, DATE or BOOL the text is converted to that type as
//   VariantChangeType does; against an integer, CY or DECIMAL it is read as an
//   exact number text, not rounded to the type ("12.5" is above the VT_I4 12).
//   A text that cannot be read so gives DISP_E_TYPEMISMATCH.
// - Numbers of any types are compared by value: integers, CY and DECIMAL
//   exactly, VT_BOOL as -1 or 0, VT_EMPTY as 0, a DATE as its day count, and an
//   R4 or R8 by the exact binary value it holds (so R8 0.1, which is a little
//   above one tenth, is above DECIMAL 0.1). A NaN is unordered: DISP_E_TYPEMISMATCH.
// - Objects, arrays and VT_ERROR are not compared: DISP_E_TYPEMISMATCH.
#include <cmath>

#include "com/text.h"
#include "com/variant.h"
#include "com/variant_detail.h"

namespace {

using com::variant_detail::ExactNumber;
using com::variant_detail::Number;

HRESULT Order(int comparison) {
  return comparison < 0 ? VARCMP_LT : (comparison > 0 ? VARCMP_GT : VARCMP_EQ);
}

int CompareTexts(std::u16string_view a, std::u16string_view b, ULONG flags) {
  return (flags & NORM_IGNORECASE) ? com::CompareNoCase(a, b) : a.compare(b);
}

bool IsComparable(VARTYPE type) {
  return !(type & VT_ARRAY) && type != VT_UNKNOWN && type != VT_DISPATCH && type != VT_ERROR;
}

// A binary value against an exact one; false when the binary value is a NaN.
bool CompareMixed(double binary, const ExactNumber& exact, int& comparison) {
  if (std::isnan(binary)) return false;
  if (std::isinf(binary)) {
    comparison = binary < 0 ? -1 : 1;
    return true;
  }
  // Rounding to the nearest double keeps order, so only when the exact value
  // rounds to `binary` itself must the exact binary value decide.
  const double rounded = com::variant_detail::ToDouble(exact);
  if (rounded != binary) {
    comparison = binary < rounded ? -1 : 1;
  } else {
    comparison = com::variant_detail::Compare(com::variant_detail::ExactFromBinary(binary), exact);
  }
  return true;
}

HRESULT CompareNumbers(const Number& a, const Number& b) {
  int comparison = 0;
  if (a.binary && b.binary) {
    if (std::isnan(a.value) || std::isnan(b.value)) return DISP_E_TYPEMISMATCH;
    comparison = a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
  } else if (!a.binary && !b.binary) {
    comparison = com::variant_detail::Compare(a.exact, b.exact);
  } else if (a.binary) {
    if (!CompareMixed(a.value, b.exact, comparison)) return DISP_E_TYPEMISMATCH;
  } else {
    if (!CompareMixed(b.value, a.exact, comparison)) return DISP_E_TYPEMISMATCH;
    comparison = -comparison;
  }
  return Order(comparison);
}

// The text `text` read as the other side `other` decides.
HRESULT ReadTextAgainst(const VARIANT& text, const VARIANT& other, Number& out) {
  switch (other.vt) {
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BOOL: {
      VARIANT converted;
      VariantInit(&converted);
      const HRESULT hr = VariantChangeType(&converted, &text, 0, other.vt);
      if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
      return com::variant_detail::ReadNumber(converted, out);
    }
    default:
      return com::variant_detail::ReadNumber(text, out);
  }
}

}  // namespace

HRESULT VarCmp(VARIANT* left, VARIANT* right, LCID /*locale*/, ULONG flags) {
  if (!left || !right) return E_INVALIDARG;
  VARIANT a, b;
  HRESULT hr = com::variant_detail::Dereference(*left, a);
  if (SUCCEEDED(hr)) hr = com::variant_detail::Dereference(*right, b);
  if (FAILED(hr)) return hr;
  if (a.vt == VT_NULL || b.vt == VT_NULL) return VARCMP_NULL;
  if (!IsComparable(a.vt) || !IsComparable(b.vt)) return DISP_E_TYPEMISMATCH;

  const bool textA = a.vt == VT_BSTR;
  const bool textB = b.vt == VT_BSTR;
  if ((textA || a.vt == VT_EMPTY) && (textB || b.vt == VT_EMPTY) && (textA || textB)) {
    return Order(CompareTexts(textA ? com::variant_detail::TextOf(a) : u"",
                              textB ? com::variant_detail::TextOf(b) : u"", flags));
  }
  Number numberA, numberB;
  hr = textA ? ReadTextAgainst(a, b, numberA) : com::variant_detail::ReadNumber(a, numberA);
  if (SUCCEEDED(hr)) {
    hr = textB ? ReadTextAgainst(b, a, numberB) : com::variant_detail::ReadNumber(b, numberB);
  }
  if (FAILED(hr)) return hr;
  return CompareNumbers(numberA, numberB);
}
