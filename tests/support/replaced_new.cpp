// Kept apart from the tests that use it, so that no call of the replaced
// operators is inlined where the compiler would pair them with its own.
#include "support/replaced_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<test_support::NewWatcher> g_watcher{nullptr};

}  // namespace

void* operator new(size_t size) {
  if (const test_support::NewWatcher watcher = g_watcher.load()) watcher(size);
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

// The library's own uses (a sort's scratch room, for one) take the form that
// answers null: it is replaced too, so that every block comes from the same
// heap as the delete that frees it, and a failed request gives null.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, size_t) noexcept {
  std::free(memory);
}

namespace test_support {

void WatchNew(NewWatcher watcher) {
  g_watcher = watcher;
}

}  // namespace test_support
