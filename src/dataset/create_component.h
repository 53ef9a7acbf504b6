// Creating outside components and the platform's objects by class identifier,
// as the dataset does: in any class context, then put into the running state.
#pragma once

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "framework/create_instance.h"

namespace orvo {

// The creation context the dataset asks for: in-process server and handler,
// local and remote server.
inline constexpr DWORD kAnyClassContext = 23;

// Creates `clsid` asked for IUnknown, runs it and queries it for I.
template <class I>
HRESULT CreateRunning(REFCLSID clsid, ComPtr<I>* object) {
  object->Reset();
  ComPtr<IUnknown> created;
  HRESULT hr = QvCreateInstance(clsid, nullptr, kAnyClassContext, IUnknown::iid, created.PutVoid());
  if (FAILED(hr)) return hr;
  if (!created) return E_FAIL;
  hr = OleRun(created.Get());
  if (FAILED(hr)) return hr;
  return created.As(object);
}

}  // namespace orvo
