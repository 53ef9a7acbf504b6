// Whether a VARIANT's value owns anything, for copies that skip the general
// routine when it does not.
#pragma once

#include "com/variant.h"

namespace com {

// True for a value that owns nothing (no text, array, object or reference):
// its copy is its bits, as VariantCopy makes it.
bool OwnsNothing(VARTYPE type);

}  // namespace com
