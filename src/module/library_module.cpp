#include "module/library_module.h"

#include "attributes/attribute_kinds.h"
#include "classes/object_class_steps.h"
#include "com/guarded.h"
#include "diagram/diagram_factory.h"
#include "elements/element_factory.h"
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
  // Each library reaches the work of those above it through a table that only
  // this level, where all of them are linked, can fill: the dataset its
  // templates and element classes, these their diagrams, elements and attributes.
  InstalledTable<AttributeFactory>::Install(LibraryAttributeFactory());
  InstalledTable<ObjectClassSteps>::Install(LibraryObjectClassSteps());
  InstalledTable<DiagramFactory>::Install(LibraryDiagramFactory());
  InstalledTable<ElementFactory>::Install(LibraryElementFactory());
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
