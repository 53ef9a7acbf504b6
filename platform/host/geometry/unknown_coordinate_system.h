// The unknown coordinate system: a reference that counts as unset.
#pragma once

#include "host/geometry/reference_object.h"

namespace host::geometry {

struct UnknownSystemContent {
  static constexpr uint16_t kFamily = 1;
  static constexpr double kDefaultXYResolution = kDefaultPlanarXYResolution;

  // Every unknown coordinate system is the same system.
  bool SameSystem(const UnknownSystemContent&) const { return true; }
  void WriteBody(FormWriter&) const {}
  bool ReadBody(FormReader&) { return true; }
};

class UnknownCoordinateSystem final
    : public ReferenceObject<UnknownCoordinateSystem, UnknownSystemContent, ISpatialReference,
                             IUnknownCoordinateSystem, ISpatialReferenceResolution,
                             ISpatialReferenceTolerance, IClone, IPersistStream> {
 public:
  static constexpr const CLSID& kClassId = CLSID_UnknownCoordinateSystem;

  // ISpatialReference: "Unknown".
  HRESULT get_Name(BSTR* name) override;
};

}  // namespace host::geometry
