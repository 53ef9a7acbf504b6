#include "framework/locale.h"

#include <mutex>
#include <utility>

namespace ORVOLocale {
namespace {

std::mutex& InstalledLock() {
  static std::mutex lock;
  return lock;
}

// The module a test installed, owned here until it is handed out.
HMODULE& Installed() {
  static HMODULE installed = nullptr;
  return installed;
}

}  // namespace

HMODULE LoadLocalizedRes(HMODULE module) {
  (void)module;  // no module has localized resources of its own here
  std::lock_guard<std::mutex> lock(InstalledLock());
  return std::exchange(Installed(), nullptr);
}

namespace testing {

void Install(HMODULE resources) {
  HMODULE previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(InstalledLock());
    previous = std::exchange(Installed(), resources);
  }
  if (previous) FreeLibrary(previous);
}

}  // namespace testing
}  // namespace ORVOLocale
