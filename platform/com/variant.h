// VARIANT and its functions.
//
// The conversion rules of VariantChangeType are fixed and locale-free; they are
// written down beside the implementation (com/variant_convert.cpp).
#pragma once

#include "com/types.h"
#include "com/unknown.h"

struct IDispatch;
struct SAFEARRAY;

using VARTYPE = uint16_t;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
  union {
    struct {
      VARTYPE vt;
      WORD wReserved1;
      WORD wReserved2;
      WORD wReserved3;
      union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        char cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        DECIMAL* pdecVal;
        char* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        struct {
          void* pvRecord;
          void* pRecInfo;
        };  // VT_RECORD's slot: gives the union its 16 bytes, as on 64-bit Windows
      };
    };
    DECIMAL decVal;  // overlays the whole VARIANT; its first field is vt
  };
};
using VARIANTARG = VARIANT;

static_assert(sizeof(VARIANT) == 24, "a VARIANT is 24 bytes");

// VariantChangeType flags.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x1;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x2;

// VarCmp results and flags.
inline constexpr HRESULT VARCMP_LT = 0;
inline constexpr HRESULT VARCMP_EQ = 1;
inline constexpr HRESULT VARCMP_GT = 2;
inline constexpr HRESULT VARCMP_NULL = 3;
inline constexpr ULONG NORM_IGNORECASE = 0x1;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_INVARIANT = 0x007F;

extern "C" {

void VariantInit(VARIANTARG* variant);
// Frees what the variant owns (string, array, interface reference) and empties it.
HRESULT VariantClear(VARIANTARG* variant);
// Deep copy: strings and arrays are duplicated, interfaces AddRef'ed; a VT_BYREF
// value is copied as the reference. What `dest` held is freed first; on failure
// `dest` is left as it was.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source);
// As VariantCopy, following one level of VT_BYREF (a reference to a VARIANT that is
// itself a reference, and a null reference, give E_INVALIDARG).
HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* source);
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE type);
// The locale is accepted and ignored: every conversion follows the one fixed rule set.
HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* source, LCID locale, USHORT flags,
                            VARTYPE type);
// VARCMP_LT, VARCMP_EQ, VARCMP_GT, or VARCMP_NULL when either side is VT_NULL; the
// rules (numbers by value across types, texts exactly or NORM_IGNORECASE, a text
// against a number read as the number's side decides) are written down in
// com/variant_compare.cpp.
HRESULT VarCmp(VARIANT* left, VARIANT* right, LCID locale, ULONG flags);

}  // extern "C"
