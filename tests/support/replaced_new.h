// This test program's global operator new, for the tests that watch or fail
// requests of it: a program that wants it compiles tests/support/replaced_new.cpp
// among its own sources. Every request is shown to the watcher, when one is set,
// before memory is taken; the watcher may throw std::bad_alloc to fail it (a
// request of the nothrow form then answers null).
#pragma once

#include <cstddef>

namespace test_support {

using NewWatcher = void (*)(size_t size);

// Null: no watcher.
void WatchNew(NewWatcher watcher);

}  // namespace test_support
