// The boundary of every operation that can allocate (com/guarded.h), under the
// name the host's sources use.
#pragma once

#include "com/guarded.h"

namespace host::geometry {

using com::Guarded;

}  // namespace host::geometry
