// Module handles over the dynamic loader. A handle is the loader's own handle,
// so loading a library twice answers the same one. Handles handed out are
// remembered with their file path, so that a handle that was never handed out
// (or has been freed) is refused instead of being passed to the loader.
#include "com/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "com/module_handles.h"
#include "com/text.h"

namespace {

thread_local std::u16string loaderError;

void RecordLoaderError(const char* fallback) {
  const char* message = dlerror();
  loaderError = com::Utf8ToUtf16(message ? message : fallback);
}

std::string MainProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// The file of a loaded library, made absolute.
std::string PathOfHandle(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return {};
  if (!map->l_name || !*map->l_name) return MainProgramPath();
  char resolved[PATH_MAX];
  if (map->l_name[0] != '/' && realpath(map->l_name, resolved)) return resolved;
  return map->l_name;
}

class Modules {
 public:
  static Modules& Instance() {
    static Modules* modules = new Modules;  // outlives static destruction
    return *modules;
  }

  // Remembers a handle just obtained from the loader; `counted` when the caller
  // owns one load of it, to be dropped with FreeLibrary.
  HMODULE Adopt(void* handle, bool counted) {
    std::lock_guard guard(lock_);
    auto [record, added] = records_.try_emplace(handle);
    if (added) record->second.path = PathOfHandle(handle);
    if (counted) {
      ++record->second.loads;
    } else {
      record->second.held = true;
    }
    return static_cast<HMODULE>(handle);
  }

  // Drops one load taken through Adopt; false when there is none to drop.
  bool Release(HMODULE module) {
    std::unique_lock guard(lock_);
    const auto found = records_.find(module);
    if (found == records_.end() || found->second.loads == 0) return false;
    if (--found->second.loads == 0 && !found->second.held) records_.erase(found);
    guard.unlock();
    dlclose(module);
    return true;
  }

  bool PathOf(HMODULE module, std::string& path) {
    std::lock_guard guard(lock_);
    const auto found = records_.find(module);
    if (found == records_.end()) return false;
    path = found->second.path;
    return true;
  }

  bool Knows(HMODULE module) {
    std::lock_guard guard(lock_);
    return records_.count(module) != 0;
  }

 private:
  struct Record {
    std::string path;
    int loads = 0;      // loads handed out through LoadLibraryW and GetModuleHandleExW
    bool held = false;  // also handed out without a load (the module is loaded otherwise)
  };
  std::mutex lock_;
  std::unordered_map<void*, Record> records_;
};

// The loader handle of the object containing `address`.
void* HandleFromAddress(const void* address, int flags) {
  Dl_info info{};
  link_map* map = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) {
    return nullptr;
  }
  if (!map->l_name || !*map->l_name) return dlopen(nullptr, RTLD_NOW);
  return dlopen(map->l_name, flags | RTLD_NOLOAD);
}

}  // namespace

namespace com {

std::u16string LastLoaderError() {
  return loaderError;
}

namespace detail {

HMODULE MainProgramModule() {
  static HMODULE main = Modules::Instance().Adopt(dlopen(nullptr, RTLD_NOW), false);
  return main;
}

}  // namespace detail
}  // namespace com

HMODULE LoadLibraryW(LPCWSTR fileName) {
  if (!fileName || !*fileName) {
    loaderError = u"no module name given";
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string path = com::Utf16ToUtf8(com::View(fileName));
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    RecordLoaderError("the module could not be loaded");
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  loaderError.clear();
  return Modules::Instance().Adopt(handle, true);
}

BOOL FreeLibrary(HMODULE module) {
  if (com::detail::ReleaseResourceModule(module)) return TRUE;
  if (module == com::detail::MainProgramModule()) return TRUE;  // never unloaded
  if (!Modules::Instance().Release(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!name || com::detail::IsResourceModule(module) || !Modules::Instance().Knows(module)) {
    SetLastError(name ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(module, name);
  if (!symbol) {
    RecordLoaderError("the module does not export that name");
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path;
  if (!Modules::Instance().PathOf(module ? module : com::detail::MainProgramModule(), path) ||
      path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  const std::u16string text = com::Utf8ToUtf16(path);
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (text.size() >= size) {
    // Cut to the room there is, still zero-terminated.
    std::memcpy(fileName, text.data(), (size - 1) * sizeof(char16_t));
    fileName[size - 1] = u'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return static_cast<DWORD>(text.size());
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module) {
  if (module) *module = nullptr;
  const bool pin = flags & GET_MODULE_HANDLE_EX_FLAG_PIN;
  const bool unchanged = flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (!module || (pin && unchanged) ||
      ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) && !moduleName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int loadFlags = RTLD_NOW | (pin ? RTLD_NODELETE : 0);
  void* handle = nullptr;
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    handle = HandleFromAddress(moduleName, loadFlags);
  } else if (!moduleName) {
    *module = com::detail::MainProgramModule();
    return TRUE;
  } else {
    handle = dlopen(com::Utf16ToUtf8(com::View(moduleName)).c_str(), loadFlags | RTLD_NOLOAD);
  }
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (handle == com::detail::MainProgramModule()) {
    *module = static_cast<HMODULE>(handle);
    return TRUE;
  }
  // A pinned module is never unloaded, so its load is not the caller's to drop.
  const bool counted = !unchanged && !pin;
  *module = Modules::Instance().Adopt(handle, counted);
  if (!counted) dlclose(handle);
  return TRUE;
}

BOOL DisableThreadLibraryCalls(HMODULE) {
  return TRUE;
}
