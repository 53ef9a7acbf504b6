// Error information: the thread's current error object and its interfaces.
#pragma once

#include "com/unknown.h"

struct IErrorInfo : IUnknown {
  static constexpr IID iid = "{1CF2B120-547D-101B-8E65-08002B2BD119}"_guid;
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
  virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};

struct ICreateErrorInfo : IUnknown {
  static constexpr IID iid = "{22F03340-547D-101B-8E65-08002B2BD119}"_guid;
  virtual HRESULT SetGUID(REFGUID guid) = 0;
  virtual HRESULT SetSource(LPOLESTR source) = 0;
  virtual HRESULT SetDescription(LPOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPOLESTR helpFile) = 0;
  virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};

struct ISupportErrorInfo : IUnknown {
  static constexpr IID iid = "{DF0B3D60-548F-101B-8E65-08002B2BD119}"_guid;
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

extern "C" {

// Hands the thread's error object to the caller and empties the slot; S_FALSE and
// a null out when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** errorInfo);
// Replaces the thread's error object (one reference is kept); null clears it.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* errorInfo);
// A new error object, answering ICreateErrorInfo and IErrorInfo.
HRESULT CreateErrorInfo(ICreateErrorInfo** errorInfo);

}  // extern "C"
