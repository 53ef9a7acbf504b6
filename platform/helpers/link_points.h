// The vertex text of a link.
#pragma once

#include "com/unknown.h"
#include "host/geometry/interfaces.h"

// The text of the vertices between the two end points of the geometry's points:
// their count, then the x and y of each, every field ended by ";"
// ("2;10.5;20;11.5;21;" for two vertices; "0;" for a geometry of fewer than three
// points). Each number is the shortest text that reads back (wcstod of
// com/numbers.h) to the same double, with "." as the decimal point whatever the
// process's locale; values that are not finite are written "nan", "inf" and
// "-inf", which read back as such. The three flags are reserved and must be
// VARIANT_FALSE. A null geometry, one without points (IPointCollection) or a
// reserved flag set: E_INVALIDARG and no text.
HRESULT GetLinkPoints(IGeometry* geometry, VARIANT_BOOL reserved1, VARIANT_BOOL reserved2,
                      VARIANT_BOOL reserved3, BSTR* text);
