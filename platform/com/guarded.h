// The boundary of every operation that can allocate: no exception leaves it.
#pragma once

#include <new>

#include "com/types.h"

namespace com {

// Runs `operation`, answering E_OUTOFMEMORY when memory runs out and E_FAIL for
// any other exception.
template <class Operation>
HRESULT Guarded(Operation&& operation) noexcept {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace com
