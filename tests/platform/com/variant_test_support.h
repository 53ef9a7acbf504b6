// VARIANT values and counted objects for the VARIANT and SAFEARRAY tests.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

#include "com/bstr.h"
#include "com/com_object.h"
#include "com/dispatch.h"
#include "com/safearray.h"
#include "com/text.h"
#include "com/variant.h"

namespace com::testing {

// The count an object's references stand at.
inline ULONG RefCount(IUnknown* object) {
  // Release answers the count left after the reference taken one line above is given back, so the
  // result is the count before the call. AddRef's own answer would be one too high. The object
  // must be non-null and alive.
  object->AddRef();
  return object->Release();
}

// An automation object that records the calls it is made.
class RecordingDispatch final : public Object<RecordingDispatch, IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    // Zero type infos agrees with GetTypeInfo, which answers E_NOTIMPL. Neither of the two counts
    // as a call.
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    // Name lookups and Invoke share one counter, and both fail, so a test can see that the object
    // was asked even though nothing came of it.
    ++calls;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    ++calls;
    return DISP_E_MEMBERNOTFOUND;
  }
  int calls = 0;
};

// An object without IDispatch.
struct IPlainTestObject : IUnknown {
  static constexpr IID iid = "{6E1C0C2A-4B8E-4F0A-9E43-1D2C3B4A5F60}"_guid;
};
class PlainObject final : public Object<PlainObject, IPlainTestObject> {};

// A VARIANT that frees what it holds when it goes.
class Var {
 public:
  Var() { VariantInit(&value_); }
  // Takes over the bits without copying the string or adding a reference, so the caller must not
  // clear `adopted` afterwards.
  explicit Var(const VARIANT& adopted) : value_(adopted) {}
  // The source is set back to VT_EMPTY because both structs hold the same pointer for a moment.
  // Otherwise both destructors would free the same BSTR or release the same object.
  Var(Var&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
  Var& operator=(Var&&) = delete;
  ~Var() { VariantClear(&value_); }

  VARIANT* Ptr() { return &value_; }
  const VARIANT& operator*() const { return value_; }
  const VARIANT* operator->() const { return &value_; }

 private:
  VARIANT value_;
};

// `set` fills the union member while the type is still VT_EMPTY, and the type is written last. The
// returned Var then owns whatever `set` stored.
template <class Set>
Var Make(VARTYPE type, Set set) {
  VARIANT v;
  VariantInit(&v);
  set(v);
  v.vt = type;
  return Var(v);
}

inline Var Empty() {
  return Var();
}
inline Var Null() {
  return Make(VT_NULL, [](VARIANT&) {});
}
inline Var I1(int8_t x) {
  // Plain char is signed on some platforms and unsigned on others. Describe casts back to int8_t,
  // so I1(-1) reads "I1 -1" on both.
  return Make(VT_I1, [x](VARIANT& v) { v.cVal = static_cast<char>(x); });
}
inline Var UI1(uint8_t x) {
  return Make(VT_UI1, [x](VARIANT& v) { v.bVal = x; });
}
inline Var I2(int16_t x) {
  return Make(VT_I2, [x](VARIANT& v) { v.iVal = x; });
}
inline Var UI2(uint16_t x) {
  return Make(VT_UI2, [x](VARIANT& v) { v.uiVal = x; });
}
inline Var I4(int32_t x) {
  return Make(VT_I4, [x](VARIANT& v) { v.lVal = x; });
}
inline Var UI4(uint32_t x) {
  return Make(VT_UI4, [x](VARIANT& v) { v.ulVal = x; });
}
inline Var I8(int64_t x) {
  return Make(VT_I8, [x](VARIANT& v) { v.llVal = x; });
}
inline Var UI8(uint64_t x) {
  return Make(VT_UI8, [x](VARIANT& v) { v.ullVal = x; });
}
inline Var R4(float x) {
  return Make(VT_R4, [x](VARIANT& v) { v.fltVal = x; });
}
inline Var R8(double x) {
  return Make(VT_R8, [x](VARIANT& v) { v.dblVal = x; });
}
inline Var Date(double x) {
  return Make(VT_DATE, [x](VARIANT& v) { v.date = x; });
}
// A currency amount in ten-thousandths.
inline Var Cy(int64_t units) {
  // Cy(12345) stands for 1.2345, and Describe prints the raw units, "CY 12345".
  return Make(VT_CY, [units](VARIANT& v) { v.cyVal.int64 = units; });
}
inline Var Bool(bool x) {
  // VARIANT_TRUE is -1, so Bool(true) is described as "BOOL -1".
  return Make(VT_BOOL, [x](VARIANT& v) { v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; });
}
inline Var Error(SCODE x) {
  return Make(VT_ERROR, [x](VARIANT& v) { v.scode = x; });
}
inline Var Text(std::u16string_view text) {
  return Make(VT_BSTR, [text](VARIANT& v) {
    // The length is passed along, so a null character inside the text does not cut it short.
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  });
}
// (-1)^negative x mantissa x 10^-scale, the mantissa below 2^64.
inline Var Dec(bool negative, uint64_t mantissa, BYTE scale) {
  VARIANT v;
  VariantInit(&v);
  // decVal covers the whole VARIANT, the type field included, so clearing it wipes vt and the type
  // has to be written last. Clearing also leaves Hi32 at zero. Dec(true, 12345, 2) is -123.45,
  // described as "DEC -12345e-2".
  v.decVal = DECIMAL{};
  v.decVal.sign = negative ? DECIMAL_NEG : 0;
  v.decVal.scale = scale;
  v.decVal.Lo64 = mantissa;
  v.vt = VT_DECIMAL;
  return Var(v);
}
// Holds a new reference to `object`.
inline Var Unknown(IUnknown* object) {
  // The Var's destructor releases one reference, so one is added here and the caller keeps its
  // own. A null object still gives a VT_UNKNOWN value, one that holds null.
  if (object) object->AddRef();
  return Make(VT_UNKNOWN, [object](VARIANT& v) { v.punkVal = object; });
}
inline Var Dispatch(IDispatch* object) {
  if (object) object->AddRef();
  return Make(VT_DISPATCH, [object](VARIANT& v) { v.pdispVal = object; });
}
// A reference to `target`, which must outlive it.
inline Var Ref(VARTYPE type, void* target) {
  // The compiler cannot check that `target` points to a value of `type`. Describe has no case for
  // such values: Ref(VT_I4, p) reads "vt 16387", which is 0x4000 + 3.
  return Make(static_cast<VARTYPE>(type | VT_BYREF), [target](VARIANT& v) { v.byref = target; });
}

template <class T>
std::string Shortest(T value) {
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same value, so
  // 0.1f gives "0.1". It adds no terminator, hence the explicit end.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

inline std::string Describe128(unsigned __int128 value) {
  std::string digits;
  // Digits come out lowest first and are put in front: 120 grows as "0", "20", "120". The test at
  // the end lets zero give "0" and not an empty string.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value);
  return digits;
}

// The type and value of a VARIANT, for comparisons and failure messages.
inline std::string Describe(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY:
      return "EMPTY";
    case VT_NULL:
      return "NULL";
    case VT_I1:
      return "I1 " + std::to_string(static_cast<int8_t>(v.cVal));
    case VT_UI1:
      return "UI1 " + std::to_string(v.bVal);
    case VT_I2:
      return "I2 " + std::to_string(v.iVal);
    case VT_UI2:
      return "UI2 " + std::to_string(v.uiVal);
    case VT_I4:
      return "I4 " + std::to_string(v.lVal);
    case VT_UI4:
      return "UI4 " + std::to_string(v.ulVal);
    case VT_INT:
      return "INT " + std::to_string(v.intVal);
    case VT_UINT:
      return "UINT " + std::to_string(v.uintVal);
    case VT_I8:
      return "I8 " + std::to_string(v.llVal);
    case VT_UI8:
      return "UI8 " + std::to_string(v.ullVal);
    case VT_R4:
      return "R4 " + Shortest(v.fltVal);
    case VT_R8:
      return "R8 " + Shortest(v.dblVal);
    case VT_DATE:
      return "DATE " + Shortest(v.date);
    case VT_CY:
      return "CY " + std::to_string(v.cyVal.int64);
    case VT_BOOL:
      return "BOOL " + std::to_string(v.boolVal);
    case VT_ERROR:
      return "ERROR " + std::to_string(v.scode);
    case VT_BSTR:
      // A null BSTR and an empty one are told apart: "BSTR(null)" against "BSTR ".
      return v.bstrVal
                 ? "BSTR " + Utf16ToUtf8(std::u16string_view(v.bstrVal, SysStringLen(v.bstrVal)))
                 : "BSTR(null)";
    case VT_DECIMAL: {
      // The mantissa has 96 bits, with Hi32 above Lo64. The cast comes before the shift, as
      // shifting a 32-bit value by 64 is undefined.
      const unsigned __int128 mantissa =
          (static_cast<unsigned __int128>(v.decVal.Hi32) << 64) | v.decVal.Lo64;
      // The scale is not reduced, so 1.0 and 1.00 differ here: "DEC 10e-1" and "DEC 100e-2".
      return std::string("DEC ") + ((v.decVal.sign & DECIMAL_NEG) ? "-" : "") +
             Describe128(mantissa) + "e-" + std::to_string(v.decVal.scale);
    }
    case VT_UNKNOWN:
      // Only null or not null is told; two different objects read the same.
      return v.punkVal ? "UNKNOWN" : "UNKNOWN(null)";
    case VT_DISPATCH:
      return v.pdispVal ? "DISPATCH" : "DISPATCH(null)";
    default:
      return "vt " + std::to_string(v.vt);
  }
}

inline std::string HexCode(HRESULT hr) {
  char buffer[16];
  // The cast keeps failure codes from printing with a minus sign. Digits are lower case and not
  // padded: S_FALSE gives "0x1".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint32_t>(hr), 16);
  return "0x" + std::string(buffer, result.ptr);
}

}  // namespace com::testing
