// Extents of diagrams.
#pragma once

#include "com/unknown.h"
#include "host/geometry/interfaces.h"

// Widens an extent without area so that it has one, about its middle: a side of
// no length takes the length of the other side, and the box of a single point
// becomes the square of side kContainerSide (helpers/element_shapes.h) around it.
// S_OK when the extent was widened; S_FALSE, and the extent unchanged, when it
// has an area or is empty. A null extent: E_INVALIDARG.
HRESULT ExpandIfZeroArea(IEnvelope* extent);
