/*
 * Holds one process-wide Installation, built on first use, and lets the mutex guard both its
 * replacement and the copy each reader receives, so no reader sees texts from two different
 * installations.
 */
#include "framework/sxs.h"

#include <mutex>

namespace ORVOSxS {
namespace {

std::mutex& InstallationLock() {
  static std::mutex lock;
  return lock;
}

Installation& Current() {
  static Installation current;
  return current;
}

}  // namespace

Installation GetCurrentInstallation() {
  std::lock_guard<std::mutex> lock(InstallationLock());
  return Current();
}

namespace testing {

void SetCurrentInstallation(const Installation& installation) {
  std::lock_guard<std::mutex> lock(InstallationLock());
  Current() = installation;
}

void ResetCurrentInstallation() {
  SetCurrentInstallation(Installation{});
}

}  // namespace testing
}  // namespace ORVOSxS
