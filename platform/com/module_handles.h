// Between the module services and the string resources (not for use elsewhere):
// which handles are resource-only modules, and the main program's handle.
#pragma once

#include "com/module.h"

namespace com::detail {

// Releases a module made by CreateResourceModule; false when `module` is not one.
bool ReleaseResourceModule(HMODULE module);
bool IsResourceModule(HMODULE module);
// The handle of the process's main program (what a null module stands for).
HMODULE MainProgramModule();

}  // namespace com::detail
