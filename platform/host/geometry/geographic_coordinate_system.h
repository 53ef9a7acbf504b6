// The geographic system: longitudes and latitudes in degrees on the WGS 1984 datum.
#pragma once

#include <numbers>
#include <string_view>

#include "host/geometry/reference_object.h"

namespace host::geometry {

// What defines the one geographic system of the model; its stream form carries
// these values, so that a form of another system is refused rather than read
// as this one.
struct GeographicDefinition {
  std::u16string_view name;
  std::u16string_view datum;
  double semi_major_axis;  // metres
  double inverse_flattening;
  double radians_per_unit;
  double prime_meridian;  // in the unit, east of Greenwich

  bool operator==(const GeographicDefinition&) const = default;
};

inline constexpr GeographicDefinition kWgs1984Degrees{
    u"WGS 1984", u"World Geodetic System 1984", 6378137.0, 298.257223563,
    std::numbers::pi / 180, 0.0};

struct GeographicSystemContent {
  static constexpr uint16_t kFamily = 3;
  // About a tenth of a millimetre on the ground.
  static constexpr double kDefaultXYResolution = 1e-9;

  // Every member is the one system.
  bool SameSystem(const GeographicSystemContent&) const { return true; }
  void WriteBody(FormWriter& writer) const;
  // False for a form of any other system.
  bool ReadBody(FormReader& reader);
};

class GeographicCoordinateSystem final
    : public ReferenceObject<GeographicCoordinateSystem, GeographicSystemContent,
                             ISpatialReference, IGeographicCoordinateSystem,
                             ISpatialReferenceResolution, ISpatialReferenceTolerance, IClone,
                             IPersistStream> {
 public:
  static constexpr const CLSID& kClassId = CLSID_GeographicCoordinateSystem;

  // ISpatialReference
  HRESULT get_Name(BSTR* name) override;

  // IGeographicCoordinateSystem
  HRESULT get_DatumName(BSTR* name) override;
  HRESULT QuerySpheroid(double* semiMajorAxis, double* inverseFlattening) override;
  HRESULT get_RadiansPerUnit(double* radians) override;
  HRESULT get_PrimeMeridian(double* longitude) override;
};

}  // namespace host::geometry
