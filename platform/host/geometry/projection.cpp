/*
 * Builds the map between two affine references by way of a common frame: the source's transform
 * into it, then the inverse of the target's. A step that cannot be done ends in no map.
 */
#include "host/geometry/projection.h"

#include "com/com_ptr.h"

namespace host::geometry {

namespace {

// The transform of `reference` to the common frame, when it has one.
std::optional<Affine> ToCommonFrame(ISpatialReference* reference) {
  ComPtr<IUnknownCoordinateSystem> unknown;
  // Tested first, so a reference that answers this interface is ruled out even if it answers the
  // affine one too.
  if (SUCCEEDED(QueryInterfaceAs(reference, &unknown))) return std::nullopt;
  ComPtr<IAffineCoordinateSystem> affine;
  if (FAILED(QueryInterfaceAs(reference, &affine))) return std::nullopt;
  double t[6];
  if (FAILED(affine->QueryTransform(t))) return std::nullopt;
  return Affine{t[0], t[1], t[2], t[3], t[4], t[5]};
}

}  // namespace

std::optional<Affine> ProjectionBetween(ISpatialReference* from, ISpatialReference* to) {
  if (!from || !to || IsSameObject(from, to)) return std::nullopt;
  const auto source = ToCommonFrame(from);
  const auto target = ToCommonFrame(to);
  if (!source || !target || *source == *target) return std::nullopt;
  const auto fromCommon = target->Inverse();
  if (!fromCommon) return std::nullopt;
  // If the source adds 10 to x and the target adds 4, a source x of 1 is 11 in the common frame
  // and 7 in the target.
  return source->Then(*fromCommon);
}

}  // namespace host::geometry
