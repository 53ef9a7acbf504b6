/*
 * Holds a module loaded for the length of the object's life and calls its exports by name.
 */
#include "server_module.h"

#include "console.h"

namespace host {

ServerModule::ServerModule(const std::u16string& path) : path_(path) {
  module_ = LoadLibraryW(path.c_str());
  if (!module_) error_ = Utf8(com::LastLoaderError());
}

ServerModule::~ServerModule() {
  if (module_) FreeLibrary(module_);
}

std::u16string ServerModule::FileName() const {
  std::u16string name(4096, u'\0');
  const DWORD length = GetModuleFileNameW(module_, name.data(), static_cast<DWORD>(name.size()));
  // A length equal to the buffer's size means a cut-off path, and 0 a failure; either gives an
  // empty name.
  name.resize(length < name.size() ? length : 0);
  return name;
}

HRESULT ServerModule::Call(const char* name) const {
  using Export = HRESULT (*)();
  auto function = reinterpret_cast<Export>(GetProcAddress(module_, name));
  return function ? function() : E_NOTIMPL;
}

}  // namespace host
