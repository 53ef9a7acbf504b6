/*
 * Keeps a named affine transform and applies one check to both ways a new one arrives, Define and
 * ReadBody. The stream body is the name followed by a to f, so WriteBody and ReadBody must keep
 * the same order.
 */
#include "host/geometry/affine_coordinate_system.h"

#include "com/bstr.h"

namespace host::geometry {

namespace {

const com::ClassRegistration<AffineCoordinateSystem> registration(CLSID_AffineCoordinateSystem);

bool IsUsable(const Affine& transform) {
  return transform.IsFinite() && transform.Inverse();
}

}  // namespace

bool AffineSystemContent::SameSystem(const AffineSystemContent& other) const {
  // Coefficients are compared exactly: a difference in the last bit makes another system.
  return name == other.name && to_common == other.to_common;
}

void AffineSystemContent::WriteBody(FormWriter& writer) const {
  writer.WriteText(name);
  for (double v : {to_common.a, to_common.b, to_common.c, to_common.d, to_common.e, to_common.f}) {
    writer.WriteDouble(v);
  }
}

bool AffineSystemContent::ReadBody(FormReader& reader) {
  Affine t;
  if (!reader.ReadText(&name)) return false;
  for (double* v : {&t.a, &t.b, &t.c, &t.d, &t.e, &t.f}) {
    if (!reader.ReadDouble(v)) return false;
  }
  // On failure the name may already be overwritten, but to_common changes only after six values
  // were read and passed.
  if (!IsUsable(t)) return false;
  to_common = t;
  return true;
}

HRESULT AffineCoordinateSystem::get_Name(BSTR* name) {
  return GiveText(content().name, name);
}

HRESULT AffineCoordinateSystem::Define(BSTR name, const double* transform) {
  if (!transform) return E_POINTER;
  const Affine t{transform[0], transform[1], transform[2],
                 transform[3], transform[4], transform[5]};
  if (!IsUsable(t)) return E_INVALIDARG;
  return Guarded([&] {
    // SysStringLen gives 0 for a null BSTR and counts embedded zero characters. If assign throws,
    // the old transform is still in place.
    content().name.assign(name ? name : u"", SysStringLen(name));
    content().to_common = t;
    return S_OK;
  });
}

HRESULT AffineCoordinateSystem::QueryTransform(double* transform) {
  if (!transform) return E_POINTER;
  const Affine& t = content().to_common;
  const double values[6] = {t.a, t.b, t.c, t.d, t.e, t.f};
  std::copy(std::begin(values), std::end(values), transform);
  return S_OK;
}

}  // namespace host::geometry
