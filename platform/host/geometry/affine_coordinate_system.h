// The simple projected family: a name and an invertible affine transform to the
// common frame of the family.
#pragma once

#include <string>

#include "host/geometry/reference_object.h"

namespace host::geometry {

struct AffineSystemContent {
  static constexpr uint16_t kFamily = 2;
  static constexpr double kDefaultXYResolution = kDefaultPlanarXYResolution;

  std::u16string name;
  Affine to_common;

  // The same name and transform.
  bool SameSystem(const AffineSystemContent& other) const;
  void WriteBody(FormWriter& writer) const;
  // False for a transform that is not finite or cannot be inverted.
  bool ReadBody(FormReader& reader);
};

class AffineCoordinateSystem final
    : public ReferenceObject<AffineCoordinateSystem, AffineSystemContent, ISpatialReference,
                             IAffineCoordinateSystem, ISpatialReferenceResolution,
                             ISpatialReferenceTolerance, IClone, IPersistStream> {
 public:
  static constexpr const CLSID& kClassId = CLSID_AffineCoordinateSystem;

  // ISpatialReference
  HRESULT get_Name(BSTR* name) override;

  // IAffineCoordinateSystem
  HRESULT Define(BSTR name, const double* transform) override;
  HRESULT QueryTransform(double* transform) override;
};

}  // namespace host::geometry
