#include "module/library_module.h"

#include "attributes/attribute_kinds.h"
#include "com/guarded.h"
#include "frame/registration.h"
#include "frame/server_module.h"
#include "interfaces/class_ids.h"
#include "module/object_map_table.h"
#include "module/string_table.h"

namespace orvo {

HRESULT AttachLibraryModule() {
  HMODULE self = nullptr;
  const auto address = reinterpret_cast<LPCWSTR>(&LibraryGetClassObject);
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          address, &self)) {
    return E_FAIL;
  }
  return AttachLibraryModule(self);
}

HRESULT AttachLibraryModule(HMODULE module) {
  // The classes make their attributes through the table of the kinds, which
  // only this level, where both are linked, can give them.
  InstallAttributeFactory(LibraryAttributeFactory());
  return com::Guarded(
      [&] { return ServerModule::Current().Attach(module, LibraryClasses(), LibraryStrings()); });
}

void DetachLibraryModule() {
  ServerModule::Current().Detach();
}

HRESULT LibraryGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  return ServerModule::Current().GetClassObject(clsid, riid, out);
}

HRESULT LibraryCanUnloadNow() {
  return ServerModule::Current().CanUnloadNow();
}

HRESULT LibraryRegisterServer() {
  return com::Guarded([] {
    const ServerModule& module = ServerModule::Current();
    return RegisterObjectMap(module.Map(), TypeLibraryId, kLibraryName, module.Handle());
  });
}

HRESULT LibraryUnregisterServer() {
  return com::Guarded([] { return UnregisterObjectMap(ServerModule::Current().Map()); });
}

}  // namespace orvo
