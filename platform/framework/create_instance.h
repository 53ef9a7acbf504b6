// Creation of an object by class identifier.
#pragma once

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/unknown.h"

// CoCreateInstance through the class table: the context is accepted as given
// (every class is served in process), `outer` aggregates the new object.
extern "C" {

HRESULT QvCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object);

}  // extern "C"

// The typed form for C++ callers (a template, so no symbol of its own): creates
// the class, not aggregated, and asks it for I.
template <class I>
HRESULT QvCreateInstance(REFCLSID clsid, ComPtr<I>* object, DWORD context = CLSCTX_ALL) {
  if (!object) return E_POINTER;
  return QvCreateInstance(clsid, nullptr, context, I::iid, object->PutVoid());
}
