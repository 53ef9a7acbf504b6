// VariantChangeType: one fixed set of conversion rules, the same whatever the
// locale (the locale argument of VariantChangeTypeEx is accepted and ignored).
//
// Types: EMPTY, NULL, I1, I2, I4, I8, UI1, UI2, UI4, UI8, INT, UINT, R4, R8, CY,
// DATE, BSTR, BOOL, ERROR, DECIMAL, UNKNOWN and DISPATCH. A VT_BYREF source is
// read through its reference; the result is never a reference. A target type
// outside this list (VT_ARRAY, VT_BYREF and VT_VARIANT included) gives
// DISP_E_BADVARTYPE, except that an array converts to its own type as a copy.
// Converting to the source's own type copies it (VariantCopy). On failure the
// destination is left as it was; `dest` may be `source`.
//
// Text to number: blanks (spaces, tabs) around, an optional sign, decimal digits
// with at most one "." (at least one digit), an optional exponent ("e" or "E", an
// optional sign, digits), and nothing else; any other text gives
// DISP_E_TYPEMISMATCH ("1,5", "0x10", "1e", "12abc", "inf" and "" among them).
// The text's exact value is then converted as a number, so "12.5" to VT_I4 is 12.
//
// Number to number: integers, CY and DECIMAL are exact values; R4, R8 and DATE
// are binary floating-point values (a DATE as its day count).
// - To an integer type, CY (4 decimals) or DECIMAL (at most 28 decimals, fewer
//   when the 96-bit integer needs the room), the value is rounded half to even
//   (2.5 gives 2, 3.5 gives 4, -2.5 gives -2) and must then fit the type, else
//   DISP_E_OVERFLOW; so do NaNs and infinities.
// - A binary value becomes CY or DECIMAL through its shortest text below (the
//   double's for R8 and DATE, the float's for R4), so R8 0.1 and R4 0.1 both
//   become exactly 0.1; it becomes an integer through its exact value.
// - To R8 and R4 the nearest value is taken; beyond the type's finite range
//   DISP_E_OVERFLOW (an infinite source stays infinite).
// - To DATE the value must name a day from 0100-01-01 to 9999-12-31 (strictly
//   between -657435 and 2958466), else DISP_E_OVERFLOW.
// - VT_BOOL is the integer -1 (VARIANT_TRUE) or 0, except that VARIANT_TRUE to
//   an unsigned integer type gives its largest value (all bits set).
// - To VT_BOOL, zero gives VARIANT_FALSE and any other value (NaN too) VARIANT_TRUE.
//
// Number to text: the shortest digits that read back to the same value (the
// shortest decimal of an R8's double, of an R4's float; all the digits of an
// exact value, trailing zeros after the point dropped), written in fixed notation
// when the power of ten X of the first digit lies in -7 < X < 21 ("12", "0.1",
// "-2.5", "0.000001", "100000000000000000000"), and otherwise as a mantissa with
// "." and an exponent "e+X" or "e-X" without leading zeros ("1e+21", "1.5e-7").
// Zero is "0" (also a negative zero). Infinities and NaNs are "inf", "-inf" and
// "nan", which do not read back.
//
// BOOL: to text "True" or "False" (whatever VARIANT_ALPHABOOL says). Text to BOOL
// takes "True" or "False" in any case, with blanks around, or any number text:
// zero gives VARIANT_FALSE, any other value ("-1" and "2" among them) VARIANT_TRUE.
//
// DATE: to text "YYYY-MM-DD HH:MM:SS" (24-hour clock, rounded to the second), or
// "YYYY-MM-DD" when that time is 00:00:00. Before 1899-12-30 the whole days count
// down while the time of day still counts forward (-1.25 is 1899-12-29 06:00:00).
// A DATE strictly between -1 and 0 therefore names no day of its own (OLE reads
// -0.25 as the 06:00 of 1899-12-30 that 0.25 is): it has no text and gives
// DISP_E_OVERFLOW, so that every DATE that becomes text reads back as itself (to
// the second). Text to DATE reads exactly those two forms, with blanks around;
// other text (number text included) gives DISP_E_TYPEMISMATCH, a year before 0100
// DISP_E_OVERFLOW.
//
// EMPTY converts to 0, 0.0, "", VARIANT_FALSE and the date 0 (1899-12-30).
// NULL converts only to NULL; anything else gives DISP_E_TYPEMISMATCH, and so do
// EMPTY, NULL and ERROR as targets of another type, and ERROR as a source.
// UNKNOWN and DISPATCH convert into each other by QueryInterface (a null pointer
// stays null; an object without the interface gives E_NOINTERFACE). No object
// converts to a value type and no value to an object (DISP_E_TYPEMISMATCH): no
// default property is called.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>

#include "com/bstr.h"
#include "com/dispatch.h"
#include "com/text.h"
#include "com/variant.h"
#include "com/variant_detail.h"

namespace com::variant_detail {
namespace {

ExactNumber ReadDecimal(const DECIMAL& d) {
  const auto magnitude = (static_cast<unsigned __int128>(d.Hi32) << 64) | d.Lo64;
  return ExactFromInteger((d.sign & DECIMAL_NEG) != 0, magnitude, d.scale);
}

template <class T>
ExactNumber ExactFrom(T value) {
  if constexpr (std::is_signed_v<T>) {
    const auto wide = static_cast<int64_t>(value);
    const uint64_t magnitude = wide < 0 ? 0 - static_cast<uint64_t>(wide) : wide;
    return ExactFromInteger(wide < 0, magnitude);
  } else {
    return ExactFromInteger(false, value);
  }
}

}  // namespace

HRESULT ReadNumber(const VARIANT& v, Number& out) {
  out = Number{};
  switch (v.vt) {
    case VT_EMPTY:
      return S_OK;
    case VT_BOOL:
      out.exact = ExactFrom<int>(v.boolVal ? -1 : 0);
      return S_OK;
    case VT_I1:
      out.exact = ExactFrom(static_cast<int8_t>(v.cVal));
      return S_OK;
    case VT_UI1:
      out.exact = ExactFrom(v.bVal);
      return S_OK;
    case VT_I2:
      out.exact = ExactFrom(v.iVal);
      return S_OK;
    case VT_UI2:
      out.exact = ExactFrom(v.uiVal);
      return S_OK;
    case VT_I4:
    case VT_INT:
      out.exact = ExactFrom(v.lVal);
      return S_OK;
    case VT_UI4:
    case VT_UINT:
      out.exact = ExactFrom(v.ulVal);
      return S_OK;
    case VT_I8:
      out.exact = ExactFrom(v.llVal);
      return S_OK;
    case VT_UI8:
      out.exact = ExactFrom(v.ullVal);
      return S_OK;
    case VT_CY: {
      const int64_t units = v.cyVal.int64;
      const uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : units;
      out.exact = ExactFromInteger(units < 0, magnitude, 4);
      return S_OK;
    }
    case VT_DECIMAL:
      if (v.decVal.scale > 28) return E_INVALIDARG;
      out.exact = ReadDecimal(v.decVal);
      return S_OK;
    case VT_R4:
      out.binary = true;
      out.single = true;
      out.value = v.fltVal;
      return S_OK;
    case VT_R8:
    case VT_DATE:
      out.binary = true;
      out.value = v.dblVal;
      return S_OK;
    case VT_BSTR:
      return ParseNumberText(TextOf(v), out.exact) ? S_OK : DISP_E_TYPEMISMATCH;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

}  // namespace com::variant_detail

namespace {

using com::variant_detail::ExactNumber;
using com::variant_detail::Number;
using com::variant_detail::ReadNumber;
using com::variant_detail::TextOf;
using uint128 = unsigned __int128;

bool IsUnsignedType(VARTYPE type) {
  return type == VT_UI1 || type == VT_UI2 || type == VT_UI4 || type == VT_UI8 || type == VT_UINT;
}

// The exact value a binary number stands for when it becomes CY or DECIMAL.
HRESULT ExactForScaling(const Number& n, ExactNumber& exact) {
  if (!n.binary) {
    exact = n.exact;
    return S_OK;
  }
  if (!std::isfinite(n.value)) return DISP_E_OVERFLOW;
  exact = n.single ? com::variant_detail::ExactFromShortest(static_cast<float>(n.value))
                   : com::variant_detail::ExactFromShortest(n.value);
  return S_OK;
}

template <class T>
HRESULT Fit(bool negative, uint128 magnitude, T& out) {
  using Limits = std::numeric_limits<T>;
  if (negative && magnitude != 0) {
    if constexpr (std::is_unsigned_v<T>) {
      return DISP_E_OVERFLOW;
    } else {
      if (magnitude > static_cast<uint128>(Limits::max()) + 1) return DISP_E_OVERFLOW;
      out = static_cast<T>(-static_cast<__int128>(magnitude));
    }
  } else {
    if (magnitude > static_cast<uint128>(Limits::max())) return DISP_E_OVERFLOW;
    out = static_cast<T>(magnitude);
  }
  return S_OK;
}

template <class T>
HRESULT ToInteger(const Number& n, T& out) {
  if (n.binary) {
    const double rounded = com::variant_detail::RoundHalfEven(n.value);
    constexpr double kTwoTo64 = 18446744073709551616.0;
    if (!(std::fabs(rounded) < kTwoTo64)) return DISP_E_OVERFLOW;  // NaN too
    return Fit(rounded < 0, static_cast<uint64_t>(std::fabs(rounded)), out);
  }
  uint128 magnitude = 0;
  if (!com::variant_detail::RoundToInteger(n.exact, 0, magnitude)) return DISP_E_OVERFLOW;
  return Fit(n.exact.negative, magnitude, out);
}

HRESULT ToCurrency(const Number& n, CY& out) {
  ExactNumber exact;
  const HRESULT hr = ExactForScaling(n, exact);
  if (FAILED(hr)) return hr;
  uint128 units = 0;
  if (!com::variant_detail::RoundToInteger(exact, 4, units)) return DISP_E_OVERFLOW;
  return Fit(exact.negative, units, out.int64);
}

HRESULT ToDecimal(const Number& n, DECIMAL& out) {
  ExactNumber exact;
  const HRESULT hr = ExactForScaling(n, exact);
  if (FAILED(hr)) return hr;
  constexpr uint128 kLimit = static_cast<uint128>(1) << 96;
  constexpr int64_t kMaxScale = 28;
  // As many decimals as the value has, up to 28, and fewer while the integer is too wide.
  auto scale = static_cast<int>(std::clamp<int64_t>(-exact.exponent, 0, kMaxScale));
  for (;; --scale) {
    uint128 magnitude = 0;
    if (com::variant_detail::RoundToInteger(exact, scale, magnitude) && magnitude < kLimit) {
      out = DECIMAL{};
      out.scale = static_cast<BYTE>(scale);
      out.sign = exact.negative && magnitude != 0 ? DECIMAL_NEG : 0;
      out.Hi32 = static_cast<ULONG>(magnitude >> 64);
      out.Lo64 = static_cast<ULONGLONG>(magnitude);
      return S_OK;
    }
    if (scale == 0) return DISP_E_OVERFLOW;
  }
}

HRESULT ToDouble(const Number& n, double& out) {
  if (n.binary) {
    out = n.value;
    return S_OK;
  }
  out = com::variant_detail::ToDouble(n.exact);
  return std::isinf(out) ? DISP_E_OVERFLOW : S_OK;
}

HRESULT ToFloat(const Number& n, float& out) {
  if (n.binary) {
    if (std::isfinite(n.value) && std::fabs(n.value) > FLT_MAX) return DISP_E_OVERFLOW;
    out = static_cast<float>(n.value);
    return S_OK;
  }
  out = com::variant_detail::ToFloat(n.exact);
  return std::isinf(out) ? DISP_E_OVERFLOW : S_OK;
}

HRESULT ToDate(const VARIANT& source, DATE& out) {
  if (source.vt == VT_BSTR) return com::variant_detail::ParseDateText(TextOf(source), out);
  Number n;
  HRESULT hr = ReadNumber(source, n);
  if (SUCCEEDED(hr)) hr = ToDouble(n, out);
  if (FAILED(hr)) return hr;
  return com::variant_detail::IsDateInRange(out) ? S_OK : DISP_E_OVERFLOW;
}

HRESULT ToBool(const VARIANT& source, VARIANT_BOOL& out) {
  if (source.vt == VT_BSTR) {
    const std::u16string_view text = com::variant_detail::TrimBlanks(TextOf(source));
    if (com::EqualsNoCase(text, u"True") || com::EqualsNoCase(text, u"False")) {
      out = com::EqualsNoCase(text, u"True") ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
  }
  Number n;
  const HRESULT hr = ReadNumber(source, n);
  if (FAILED(hr)) return hr;
  const bool nonZero = n.binary ? n.value != 0 || std::isnan(n.value) : !n.exact.IsZero();
  out = nonZero ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ToText(const VARIANT& source, BSTR& out) {
  std::u16string text;
  switch (source.vt) {
    case VT_EMPTY:
      break;
    case VT_BOOL:
      text = source.boolVal ? u"True" : u"False";
      break;
    case VT_R4:
      text = com::variant_detail::ShortestText(source.fltVal);
      break;
    case VT_R8:
      text = com::variant_detail::ShortestText(source.dblVal);
      break;
    case VT_DATE:
      if (!com::variant_detail::DateText(source.date, text)) return DISP_E_OVERFLOW;
      break;
    default: {
      Number n;
      const HRESULT hr = ReadNumber(source, n);
      if (FAILED(hr)) return hr;
      text = com::variant_detail::NumberText(n.exact);
      break;
    }
  }
  out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ToObject(const VARIANT& source, VARTYPE type, VARIANT& result) {
  if (source.vt != VT_UNKNOWN && source.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
  void* object = nullptr;
  if (source.punkVal) {
    const HRESULT hr = source.punkVal->QueryInterface(
        type == VT_DISPATCH ? IDispatch::iid : IUnknown::iid, &object);
    if (FAILED(hr)) return hr;
  }
  if (type == VT_DISPATCH) {
    result.pdispVal = static_cast<IDispatch*>(object);
  } else {
    result.punkVal = static_cast<IUnknown*>(object);
  }
  return S_OK;
}

// Integer targets, with VARIANT_TRUE to an unsigned type giving all bits set.
template <class T>
HRESULT ToIntegerTarget(const VARIANT& source, VARTYPE type, T& out) {
  if (source.vt == VT_BOOL && IsUnsignedType(type) && source.boolVal) {
    out = std::numeric_limits<T>::max();
    return S_OK;
  }
  Number n;
  const HRESULT hr = ReadNumber(source, n);
  return FAILED(hr) ? hr : ToInteger(n, out);
}

// Converts a value that is not a reference into `result` (empty on entry).
HRESULT Convert(const VARIANT& source, VARTYPE type, VARIANT& result) {
  if (type == source.vt) {
    if (type == VT_DECIMAL && source.decVal.scale > 28) return E_INVALIDARG;  // as when read
    return com::variant_detail::CopyValue(source, result);
  }
  if ((source.vt & VT_ARRAY) || source.vt == VT_NULL || source.vt == VT_ERROR) {
    return DISP_E_TYPEMISMATCH;
  }
  if (type != VT_UNKNOWN && type != VT_DISPATCH &&
      (source.vt == VT_UNKNOWN || source.vt == VT_DISPATCH)) {
    return DISP_E_TYPEMISMATCH;
  }
  Number n;
  HRESULT hr = DISP_E_TYPEMISMATCH;
  switch (type) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
      return DISP_E_TYPEMISMATCH;
    case VT_I1: {
      int8_t value = 0;
      hr = ToIntegerTarget(source, type, value);
      result.cVal = static_cast<char>(value);
      break;
    }
    case VT_UI1:
      hr = ToIntegerTarget(source, type, result.bVal);
      break;
    case VT_I2:
      hr = ToIntegerTarget(source, type, result.iVal);
      break;
    case VT_UI2:
      hr = ToIntegerTarget(source, type, result.uiVal);
      break;
    case VT_I4:
    case VT_INT:
      hr = ToIntegerTarget(source, type, result.lVal);
      break;
    case VT_UI4:
    case VT_UINT:
      hr = ToIntegerTarget(source, type, result.ulVal);
      break;
    case VT_I8:
      hr = ToIntegerTarget(source, type, result.llVal);
      break;
    case VT_UI8:
      hr = ToIntegerTarget(source, type, result.ullVal);
      break;
    case VT_R4:
      hr = ReadNumber(source, n);
      if (SUCCEEDED(hr)) hr = ToFloat(n, result.fltVal);
      break;
    case VT_R8:
      hr = ReadNumber(source, n);
      if (SUCCEEDED(hr)) hr = ToDouble(n, result.dblVal);
      break;
    case VT_CY:
      hr = ReadNumber(source, n);
      if (SUCCEEDED(hr)) hr = ToCurrency(n, result.cyVal);
      break;
    case VT_DECIMAL: {
      DECIMAL value{};
      hr = ReadNumber(source, n);
      if (SUCCEEDED(hr)) hr = ToDecimal(n, value);
      if (SUCCEEDED(hr)) result.decVal = value;  // overlays vt, which is set below
      break;
    }
    case VT_DATE:
      hr = ToDate(source, result.date);
      break;
    case VT_BOOL:
      hr = ToBool(source, result.boolVal);
      break;
    case VT_BSTR:
      hr = ToText(source, result.bstrVal);
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      hr = ToObject(source, type, result);
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  if (FAILED(hr)) {
    VariantInit(&result);
    return hr;
  }
  result.vt = type;
  return S_OK;
}

bool IsConvertibleTarget(VARTYPE type) {
  if (type & VT_BYREF) return false;
  if (type & VT_ARRAY) return com::variant_detail::IsValidVariantType(type);
  return type != VT_VARIANT && com::variant_detail::IsValidVariantType(type);
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* source, LCID /*locale*/,
                            USHORT /*flags*/, VARTYPE type) {
  if (!dest || !source) return E_INVALIDARG;
  if (!IsConvertibleTarget(type)) return DISP_E_BADVARTYPE;
  VARIANT view;
  HRESULT hr = com::variant_detail::Dereference(*source, view);
  if (FAILED(hr)) return hr;
  VARIANT result;
  VariantInit(&result);
  hr = Convert(view, type, result);
  if (FAILED(hr)) return hr;
  hr = VariantClear(dest);  // after the conversion: `dest` may be `source`
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE type) {
  return VariantChangeTypeEx(dest, source, LOCALE_USER_DEFAULT, flags, type);
}
