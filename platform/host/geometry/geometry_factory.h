// Makes geometries from their stream form.
#pragma once

#include "com/com_object.h"
#include "com/com_ptr.h"
#include "host/geometry/interfaces.h"
#include "host/geometry/stream_form.h"

namespace host::geometry {

// A new geometry of the type the form names, read from `reader`.
HRESULT ReadGeometry(FormReader& reader, ComPtr<IGeometry>* geometry);

class GeometryFactory final : public com::Object<GeometryFactory, IGeometryFactory> {
 public:
  HRESULT CreateGeometryFromBytes(const BYTE* bytes, ULONG size, IGeometry** geometry) override;
  HRESULT CreateGeometryFromStream(IStream* stream, IGeometry** geometry) override;
};

}  // namespace host::geometry
