// Arguments in and out of operations: the text of a BSTR argument (null is the
// empty text, embedded zeros kept), and texts, flags and empty objects handed out.
#pragma once

#include <string>
#include <string_view>

#include "com/bstr.h"
#include "com/types.h"
#include "framework/bstring.h"

namespace host::geodatabase {

inline std::u16string_view TextOf(BSTR text) {
  return {text ? text : u"", SysStringLen(text)};
}

// A new BSTR holding `text` into `out`: E_POINTER for a null out, E_OUTOFMEMORY.
inline HRESULT GiveText(std::u16string_view text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// A copy of the text of a BSTR argument into `target`: E_OUTOFMEMORY.
inline HRESULT TakeText(BSTR text, std::u16string* target) {
  try {
    target->assign(TextOf(text));
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}
inline HRESULT TakeText(BSTR text, BString* target) {
  try {
    *target = BString(TextOf(text));
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// VARIANT_TRUE or VARIANT_FALSE into `out`; E_POINTER for a null out.
inline HRESULT GiveFlag(bool value, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// No object: null into `out`, S_OK.
template <class I>
HRESULT GiveNull(I** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return S_OK;
}

}  // namespace host::geodatabase
