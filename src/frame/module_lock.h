// The module's count of live objects and server locks. The module may be
// unloaded only while it is 0.
#pragma once

#include "com/types.h"

namespace orvo {

void LockModule();
void UnlockModule();
LONG ModuleLockCount();

}  // namespace orvo
