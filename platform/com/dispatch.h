// IDispatch: late-bound calls by member name, with their arguments and the
// description of an exception raised by the called member.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

// Type information. Nothing here reads type information, so the interface is
// declared with its identifier and its IUnknown part only: it can be passed on
// and released, not called.
struct ITypeInfo : IUnknown {
  static constexpr IID iid = "{00020401-0000-0000-C000-000000000046}"_guid;
};

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 8;

// The arguments of a call. rgvarg holds them last argument first; the named ones
// (DISPID_PROPERTYPUT for the value of a property put) come first in rgvarg and
// are identified by rgdispidNamedArgs.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

// What a member that failed with DISP_E_EXCEPTION reports. When
// pfnDeferredFillIn is set, the caller calls it to fill the other fields.
struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO* info);
  SCODE scode;
};

struct IDispatch : IUnknown {
  static constexpr IID iid = "{00020400-0000-0000-C000-000000000046}"_guid;
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                DISPID* dispIds) = 0;
  virtual HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;
};
