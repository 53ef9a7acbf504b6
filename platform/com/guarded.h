// The boundary of every operation that can allocate: no exception leaves it.
#pragma once

#include <new>

#include "com/system.h"
#include "com/types.h"

namespace com {

// Runs `operation`, answering E_OUTOFMEMORY when memory runs out and E_FAIL for
// any other exception. After a catch the floating-point state is reset, so that
// what the failed work left in it does not reach the caller.
template <class Operation>
HRESULT Guarded(Operation&& operation) noexcept {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    _fpreset();
    return E_OUTOFMEMORY;
  } catch (...) {
    _fpreset();
    return E_FAIL;
  }
}

}  // namespace com
