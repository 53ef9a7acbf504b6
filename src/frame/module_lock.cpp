/*
 * Keeps one atomic count that threads may change without a mutex.
 */
#include "frame/module_lock.h"

#include <atomic>

namespace orvo {

namespace {
std::atomic<LONG> g_moduleLockCount{0};
}

void LockModule() {
  ++g_moduleLockCount;
}
void UnlockModule() {
  --g_moduleLockCount;
}
LONG ModuleLockCount() {
  // A snapshot: another thread may change the count before the caller uses it.
  return g_moduleLockCount.load();
}

}  // namespace orvo
