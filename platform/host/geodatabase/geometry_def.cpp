/*
 * Stores a geometry type and a reference to a spatial reference and hands both back as they were
 * given, with no check of the type's value. Create fills a new object in one step and returns it
 * through its reading interface.
 */
#include "host/geodatabase/geometry_def.h"

#include "host/geodatabase/ids.h"

namespace host::geodatabase {

namespace {
const com::ClassRegistration<GeometryDef> kRegistration(CLSID_GeometryDef);
}  // namespace

HRESULT GeometryDef::Create(LONG type, ISpatialReference* reference, ComPtr<IGeometryDef>* out) {
  ComPtr<GeometryDef> definition;
  const HRESULT hr = com::MakeObject(&definition, type, reference);
  out->Assign(definition.Get());
  return hr;
}

HRESULT GeometryDef::get_GeometryType(LONG* type) {
  if (!type) return E_POINTER;
  *type = type_;
  return S_OK;
}

HRESULT GeometryDef::get_SpatialReference(ISpatialReference** reference) {
  return reference_.CopyTo(reference);
}

HRESULT GeometryDef::put_GeometryType(LONG type) {
  type_ = type;
  return S_OK;
}

HRESULT GeometryDef::putref_SpatialReference(ISpatialReference* reference) {
  // Holds the caller's object itself, so a later change to that object shows through this
  // definition.
  reference_.Assign(reference);
  return S_OK;
}

}  // namespace host::geodatabase
