// The entry points of the shared library, and its attach and detach as it is
// loaded into and unloaded from a process. Nothing else is exported.
#include "module/library_module.h"

#define ORVO_EXPORT extern "C" __attribute__((visibility("default")))

ORVO_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  return orvo::LibraryGetClassObject(clsid, riid, out);
}

ORVO_EXPORT HRESULT DllCanUnloadNow() {
  return orvo::LibraryCanUnloadNow();
}

// Registration is done by the two exports below; these do nothing.
ORVO_EXPORT HRESULT DllRegisterServer() {
  return S_OK;
}
ORVO_EXPORT HRESULT DllUnregisterServer() {
  return S_OK;
}

ORVO_EXPORT HRESULT orvoDllRegisterServer() {
  return orvo::LibraryRegisterServer();
}
ORVO_EXPORT HRESULT orvoDllUnregisterServer() {
  return orvo::LibraryUnregisterServer();
}

namespace {

__attribute__((constructor)) void AttachOnLoad() {
  orvo::AttachLibraryModule();
}
__attribute__((destructor)) void DetachOnUnload() {
  orvo::DetachLibraryModule();
}

}  // namespace
