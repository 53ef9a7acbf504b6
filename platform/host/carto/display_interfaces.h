// What the feature adapter asks of the host's displays: the spatial reference
// in which a display draws. The host hands displays in; this model makes none.
#pragma once

#include "com/unknown.h"
#include "host/geometry/interfaces.h"

// How a display maps its map coordinates: here only the spatial reference.
struct IDisplayTransformation : IUnknown {
  static constexpr IID iid = "{6B1B4C7E-2E7A-4C1D-8D0F-3A9E5B7C2D41}"_guid;
  virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
};

struct IDisplay : IUnknown {
  static constexpr IID iid = "{0E3D2A6F-91C4-4B58-A7E2-5F18C6D09B73}"_guid;
  virtual HRESULT get_DisplayTransformation(IDisplayTransformation** transformation) = 0;
};
