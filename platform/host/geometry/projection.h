// How coordinates change between two spatial references.
#pragma once

#include <optional>

#include "host/geometry/core.h"
#include "host/geometry/interfaces.h"

namespace host::geometry {

// The map taking coordinates in `from` to coordinates in `to`, or none when they
// stay as they are: when either reference is null or the unknown coordinate
// system, when both are equal, or when either cannot tell its frame (it is not of
// the affine family). Two geographic references are the one system, so the
// coordinates stay; between a geographic reference and an affine one no
// transformation is defined, so they stay as well.
std::optional<Affine> ProjectionBetween(ISpatialReference* from, ISpatialReference* to);

}  // namespace host::geometry
