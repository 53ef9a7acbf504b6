/*
 * Registers the unknown coordinate system's class under its CLSID and answers its fixed name as a
 * newly allocated BSTR.
 */
#include "host/geometry/unknown_coordinate_system.h"

#include "com/bstr.h"

namespace host::geometry {

namespace {
const com::ClassRegistration<UnknownCoordinateSystem> registration(CLSID_UnknownCoordinateSystem);
}  // namespace

HRESULT UnknownCoordinateSystem::get_Name(BSTR* name) {
  if (!name) return E_POINTER;
  *name = SysAllocString(u"Unknown");
  return *name ? S_OK : E_OUTOFMEMORY;
}

}  // namespace host::geometry
