// The library as a host sees it: a module loaded by path, with its exports.
#pragma once

#include <string>

#include "com/module.h"

namespace host {

class ServerModule {
 public:
  // Loads the module; IsLoaded() tells whether it worked, Error() why not.
  explicit ServerModule(const std::u16string& path);
  ~ServerModule();
  ServerModule(const ServerModule&) = delete;
  ServerModule& operator=(const ServerModule&) = delete;

  bool IsLoaded() const { return module_ != nullptr; }
  const std::u16string& Path() const { return path_; }
  // The module's file as the loader knows it, which is what registration writes.
  std::u16string FileName() const;
  const std::string& Error() const { return error_; }

  // Calls the export `name` (a function taking nothing and answering an HRESULT);
  // E_NOTIMPL when the module does not export it.
  HRESULT Call(const char* name) const;
  HRESULT CanUnloadNow() const { return Call("DllCanUnloadNow"); }

 private:
  std::u16string path_;
  HMODULE module_ = nullptr;
  std::string error_;
};

}  // namespace host
