/*
 * Puts a module's classes and texts into service for the process and withdraws them again, through
 * one shared object. Attach runs AttachAll and stores its result, which the header's
 * GetClassObject answers while nothing is attached. A non-null module_ is what counts as attached:
 * AttachAll sets it once the map is filled, and from then on each failure is undone by Detach,
 * which does nothing while it is null.
 */
#include "frame/server_module.h"

#include <new>

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "framework/locale.h"

namespace orvo {

ServerModule& ServerModule::Current() {
  // Never destroyed: the module's detach ends its work, whatever the order in
  // which static objects of the process go away. Detach frees all it holds.
  alignas(ServerModule) static unsigned char storage[sizeof(ServerModule)];
  static ServerModule* const module = new (storage) ServerModule();
  return *module;
}

HRESULT ServerModule::Attach(HMODULE module, std::span<const ClassBinding> classes,
                             const std::vector<com::StringResource>& strings) {
  attachFailure_ = AttachAll(module, classes, strings);
  return attachFailure_;
}

HRESULT ServerModule::AttachAll(HMODULE module, std::span<const ClassBinding> classes,
                                const std::vector<com::StringResource>& strings) {
  if (!module) return E_INVALIDARG;
  if (IsAttached()) Detach();
  const HRESULT filled = map_.Fill(classes);
  if (FAILED(filled)) return filled;
  DisableThreadLibraryCalls(module);
  // Must precede RegisterClassObjects: after an earlier failed Attach, GetClassObject would go on
  // answering that old failure while module_ is null.
  module_ = module;
  HMODULE localized = ORVOLocale::LoadLocalizedRes(module);
  resources_ = localized ? localized : module;
  try {
    if (!com::RegisterStringTable(module, strings)) {
      Detach();
      return E_INVALIDARG;
    }
    // Room for one cookie per entry, so that push_back cannot throw after a registration and lose
    // the cookie needed to revoke it.
    classObjectCookies_.reserve(map_.Entries().size());
  } catch (const std::bad_alloc&) {
    Detach();
    return E_OUTOFMEMORY;
  }
  const HRESULT registered = RegisterClassObjects();
  if (FAILED(registered)) Detach();  // all or nothing
  return registered;
}

void ServerModule::Detach() {
  if (!IsAttached()) return;
  RevokeClassObjects();
  if (resources_ != module_) FreeLibrary(resources_);
  com::RevokeStringTable(module_);
  map_.Reset();
  module_ = nullptr;
  resources_ = nullptr;
}

HRESULT ServerModule::RegisterClassObjects() {
  for (const ObjectMapEntry& entry : map_.Entries()) {
    if (entry.categoryEntry) continue;
    ComPtr<IUnknown> classObject;
    DWORD cookie = 0;
    HRESULT hr = GetClassObject(*entry.clsid, IUnknown::iid, classObject.PutVoid());
    if (SUCCEEDED(hr)) {
      hr = CoRegisterClassObject(*entry.clsid, classObject.Get(), CLSCTX_INPROC_SERVER,
                                 REGCLS_MULTIPLEUSE, &cookie);
    }
    // Cookies of earlier entries stay in the list: if the third registration fails, Detach revokes
    // the first two.
    if (FAILED(hr)) return hr;
    classObjectCookies_.push_back(cookie);  // the room was reserved
  }
  return S_OK;
}

void ServerModule::RevokeClassObjects() {
  for (DWORD cookie : classObjectCookies_)
    CoRevokeClassObject(cookie);
  // Frees the capacity too; clear() would keep it, and the module object is never destroyed.
  std::vector<DWORD>().swap(classObjectCookies_);
}

}  // namespace orvo
