// IDocumentVersionSupport as the operations answer it: supported from a first
// document version on, and never converted.
#pragma once

#include "com/variant.h"

namespace orvo {

inline HRESULT SupportedFromVersion(LONG first, LONG version, VARIANT_BOOL* supported) {
  if (!supported) return E_POINTER;
  *supported = version >= first ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

inline HRESULT NoSupportedObject(VARIANT* object) {
  if (!object) return E_POINTER;
  VariantInit(object);
  return S_OK;
}

}  // namespace orvo
