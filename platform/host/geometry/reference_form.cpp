/*
 * Stores an optional spatial reference as a presence byte followed by the reference's own form,
 * and rebuilds it from there. Reading consumes the flag, the preamble and the family code here;
 * the code picks the class, whose LoadBody reads the rest.
 */
#include "host/geometry/reference_form.h"

#include <cmath>

#include "host/geometry/affine_coordinate_system.h"
#include "host/geometry/geographic_coordinate_system.h"
#include "host/geometry/unknown_coordinate_system.h"

namespace host::geometry {

namespace {

// NaN is let through first because it means unset, and the finite test would reject it.
bool IsUnsetOrPositive(double value) {
  return std::isnan(value) || (std::isfinite(value) && value > 0);
}

template <class Reference>
HRESULT LoadReference(FormReader& reader, ComPtr<ISpatialReference>* reference) {
  ComPtr<Reference> created;
  HRESULT hr = com::MakeObject(&created);
  if (SUCCEEDED(hr)) hr = created->LoadBody(reader);
  // Assigned only after the body was read, so a refused form leaves the caller's reference null.
  if (SUCCEEDED(hr)) *reference = created;
  return hr;
}

}  // namespace

void Precision::Write(FormWriter& writer) const {
  writer.WriteDouble(xy_resolution);
  writer.WriteDouble(xy_tolerance);
  writer.WriteDouble(m_tolerance);
}

// Only the two x/y values are range-checked; m_tolerance is taken as read.
bool Precision::Read(FormReader& reader) {
  return reader.ReadDouble(&xy_resolution) && reader.ReadDouble(&xy_tolerance) &&
         reader.ReadDouble(&m_tolerance) && IsUnsetOrPositive(xy_resolution) &&
         IsUnsetOrPositive(xy_tolerance);
}

HRESULT WriteReferenceBlock(ISpatialReference* reference, FormWriter& writer) {
  if (!reference) {
    writer.WriteU8(0);
    return S_OK;
  }
  // A reference class without this base is refused before the flag is written, so the failure adds
  // nothing to the form.
  const auto* source = dynamic_cast<const ReferenceFormSource*>(reference);
  if (!source) return E_FAIL;
  writer.WriteU8(1);
  source->WriteForm(writer);
  return S_OK;
}

HRESULT ReadReferenceBlock(FormReader& reader, ComPtr<ISpatialReference>* reference) {
  *reference = nullptr;
  uint8_t present = 0;
  // The flag must be exactly 0 or 1; a 2 is refused as a malformed form.
  if (!reader.ReadU8(&present) || present > 1) return E_FAIL;
  if (present == 0) return S_OK;
  uint16_t family = 0;
  if (!reader.ReadPreamble(kReferenceMagic) || !reader.ReadU16(&family)) return E_FAIL;
  switch (family) {
    case UnknownSystemContent::kFamily:
      return LoadReference<UnknownCoordinateSystem>(reader, reference);
    case AffineSystemContent::kFamily:
      return LoadReference<AffineCoordinateSystem>(reader, reference);
    case GeographicSystemContent::kFamily:
      return LoadReference<GeographicCoordinateSystem>(reader, reference);
    default:
      return E_FAIL;
  }
}

}  // namespace host::geometry
