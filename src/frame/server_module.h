// The server module: what the module does when it is attached to a process and
// detached from it, and the class objects it serves.
//
// Attaching fills the object map, keeps the module handle, takes the resource
// module (the localized one the framework finds, else the module itself),
// registers the module's string table, and registers the class object of every
// entry with the process's class table, so that creation by class identifier
// reaches the module's own classes. Detaching undoes it all. Attaching is all or
// nothing: should any step fail (a class object among them), what was done is
// undone and the failure answered, and the class objects asked of the module
// until it attaches answer that failure too.
#pragma once

#include <span>
#include <vector>

#include "com/module.h"
#include "com/resources.h"
#include "frame/object_map.h"

namespace orvo {

class ServerModule {
 public:
  // The module this code is linked into.
  static ServerModule& Current();

  HRESULT Attach(HMODULE module, std::span<const ClassBinding> classes,
                 const std::vector<com::StringResource>& strings);
  void Detach();
  bool IsAttached() const { return module_ != nullptr; }

  HMODULE Handle() const { return module_; }
  // Where the string-table texts are loaded from.
  HMODULE ResourceModule() const { return resources_; }
  const ObjectMap& Map() const { return map_; }

  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** out) const {
    if (!IsAttached() && FAILED(attachFailure_)) {
      if (out) *out = nullptr;
      return attachFailure_;
    }
    return map_.GetClassObject(clsid, riid, out);
  }
  HRESULT CanUnloadNow() const { return map_.CanUnloadNow(); }

 private:
  HRESULT AttachAll(HMODULE module, std::span<const ClassBinding> classes,
                    const std::vector<com::StringResource>& strings);
  HRESULT RegisterClassObjects();
  void RevokeClassObjects();

  HMODULE module_ = nullptr;
  HMODULE resources_ = nullptr;
  ObjectMap map_;
  std::vector<DWORD> classObjectCookies_;
  HRESULT attachFailure_ = S_OK;  // of the last Attach
};

}  // namespace orvo
