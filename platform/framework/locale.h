// ORVOLocale: the module holding a module's resources in the user's language.
//
// This platform ships no localized resource modules, so none is found unless a
// test installs one; a module then uses its own resources.
#pragma once

#include "com/module.h"

namespace ORVOLocale {

// The localized resource module for `module`, or null when there is none. The
// caller owns the module answered and frees it with FreeLibrary.
HMODULE LoadLocalizedRes(HMODULE module = nullptr);

namespace testing {
// Hands `resources` (a resource-only module, com/resources.h) to the next
// LoadLocalizedRes, which passes it on to its caller; until then it is owned
// here. A module installed before and not yet handed out is freed; null just
// removes it.
void Install(HMODULE resources);
}  // namespace testing

}  // namespace ORVOLocale
