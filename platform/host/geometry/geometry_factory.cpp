/*
 * Builds a geometry from its stream form. ReadGeometry consumes the preamble and type code and
 * picks the class by the code; LoadGeometry then creates the object and lets it read the rest.
 * Both factory methods clear the caller's pointer first and hand over a geometry only after the
 * read succeeds.
 */
#include "host/geometry/geometry_factory.h"

#include "host/geometry/envelope.h"
#include "host/geometry/guard.h"
#include "host/geometry/point.h"
#include "host/geometry/polygon.h"
#include "host/geometry/polyline.h"

namespace host::geometry {

namespace {

const com::ClassRegistration<GeometryFactory> registration(CLSID_GeometryFactory);

template <class Geometry>
HRESULT LoadGeometry(FormReader& reader, ComPtr<IGeometry>* geometry) {
  ComPtr<Geometry> created;
  HRESULT hr = com::MakeObject(&created);
  // LoadBody starts after the type code, which ReadGeometry has already consumed. On failure
  // `created` releases the new object and `*geometry` stays null.
  if (SUCCEEDED(hr)) hr = created->LoadBody(reader);
  // Through IGeometryBounds: an envelope also reaches IGeometry through IEnvelope.
  if (SUCCEEDED(hr)) *geometry = ComPtr<IGeometry>(static_cast<IGeometryBounds*>(created.Get()));
  return hr;
}

}  // namespace

HRESULT ReadGeometry(FormReader& reader, ComPtr<IGeometry>* geometry) {
  *geometry = nullptr;
  uint16_t type = 0;
  if (!reader.ReadPreamble(kGeometryMagic) || !reader.ReadU16(&type)) return E_FAIL;
  switch (type) {
    case kGeometryPoint:
      return LoadGeometry<Point>(reader, geometry);
    case kGeometryPolyline:
      return LoadGeometry<Polyline>(reader, geometry);
    case kGeometryPolygon:
      return LoadGeometry<Polygon>(reader, geometry);
    case kGeometryEnvelope:
      return LoadGeometry<Envelope>(reader, geometry);
    default:
      return E_FAIL;
  }
}

HRESULT GeometryFactory::CreateGeometryFromBytes(const BYTE* bytes, ULONG size,
                                                 IGeometry** geometry) {
  if (!geometry) return E_POINTER;
  *geometry = nullptr;
  // A null buffer of size 0 passes here and ends as a truncated form, with E_FAIL.
  if (!bytes && size > 0) return E_POINTER;
  return Guarded([&] {
    ByteReader reader({bytes, size});
    ComPtr<IGeometry> read;
    const HRESULT hr = ReadGeometry(reader, &read);
    if (FAILED(hr)) return hr;
    // Leftover bytes refuse the whole form; `read` then releases the geometry already built.
    if (!reader.AtEnd()) return E_FAIL;
    *geometry = read.Detach();
    return S_OK;
  });
}

HRESULT GeometryFactory::CreateGeometryFromStream(IStream* stream, IGeometry** geometry) {
  if (!geometry) return E_POINTER;
  *geometry = nullptr;
  if (!stream) return E_POINTER;
  return Guarded([&] {
    StreamReader reader(stream);
    ComPtr<IGeometry> read;
    const HRESULT hr = ReadGeometry(reader, &read);
    // The end is not checked, since more data may follow the form in a stream.
    if (SUCCEEDED(hr)) *geometry = read.Detach();
    return hr;
  });
}

}  // namespace host::geometry
