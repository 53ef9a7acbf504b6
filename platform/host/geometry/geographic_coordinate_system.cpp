/*
 * Writes, checks and answers the values of one system, kWgs1984Degrees. The getters copy from that
 * constant, and reading a body stores nothing: it only decides whether the form describes the same
 * system. WriteBody and ReadBody must keep one field order (name, datum, then the four doubles),
 * or forms written here would be refused on loading.
 */
#include "host/geometry/geographic_coordinate_system.h"

#include <string>

namespace host::geometry {

namespace {

const com::ClassRegistration<GeographicCoordinateSystem> registration(
    CLSID_GeographicCoordinateSystem);

}  // namespace

void GeographicSystemContent::WriteBody(FormWriter& writer) const {
  const GeographicDefinition& system = kWgs1984Degrees;
  writer.WriteText(system.name);
  writer.WriteText(system.datum);
  for (double v : {system.semi_major_axis, system.inverse_flattening, system.radians_per_unit,
                   system.prime_meridian}) {
    writer.WriteDouble(v);
  }
}

bool GeographicSystemContent::ReadBody(FormReader& reader) {
  std::u16string name, datum;
  GeographicDefinition read{};
  if (!reader.ReadText(&name) || !reader.ReadText(&datum)) return false;
  for (double* v : {&read.semi_major_axis, &read.inverse_flattening, &read.radians_per_unit,
                    &read.prime_meridian}) {
    if (!reader.ReadDouble(v)) return false;
  }
  // The views borrow the local strings, so `read` must not outlive this call.
  read.name = name;
  read.datum = datum;
  // Text compares by content and doubles exactly, without tolerance: an inverse flattening of
  // 298.257 against 298.257223563 refuses the form, and so does a NaN.
  return read == kWgs1984Degrees;
}

HRESULT GeographicCoordinateSystem::get_Name(BSTR* name) {
  return GiveText(kWgs1984Degrees.name, name);
}

HRESULT GeographicCoordinateSystem::get_DatumName(BSTR* name) {
  return GiveText(kWgs1984Degrees.datum, name);
}

HRESULT GeographicCoordinateSystem::QuerySpheroid(double* semiMajorAxis,
                                                  double* inverseFlattening) {
  // Both pointers are checked before either is written, so a failed call changes neither value.
  if (!semiMajorAxis || !inverseFlattening) return E_POINTER;
  *semiMajorAxis = kWgs1984Degrees.semi_major_axis;
  *inverseFlattening = kWgs1984Degrees.inverse_flattening;
  return S_OK;
}

HRESULT GeographicCoordinateSystem::get_RadiansPerUnit(double* radians) {
  if (!radians) return E_POINTER;
  *radians = kWgs1984Degrees.radians_per_unit;
  return S_OK;
}

HRESULT GeographicCoordinateSystem::get_PrimeMeridian(double* longitude) {
  if (!longitude) return E_POINTER;
  *longitude = kWgs1984Degrees.prime_meridian;
  return S_OK;
}

}  // namespace host::geometry
