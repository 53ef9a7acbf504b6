// The two small objects an object hands out on request, a new one each time:
// ClassIDImpl (IClassID) and ErrorInfoImpl (ISupportErrorInfo). Each has its own
// count and keeps its owner alive with one reference on the owner's controlling
// unknown, to which its QueryInterface goes, so that it answers for the object
// it belongs to: the outer one when the owner is aggregated.
#pragma once

#include "com/unknown.h"

namespace orvo {

class Unknown;

// Make a tear-off of `owner` into `out`; E_OUTOFMEMORY (and a null out) when it
// cannot be had.
HRESULT MakeClassIdTearOff(Unknown* owner, void** out);
HRESULT MakeErrorInfoTearOff(Unknown* owner, void** out);

}  // namespace orvo
