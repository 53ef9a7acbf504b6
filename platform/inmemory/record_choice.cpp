/*
 * Tests a record against a filter's envelope: ShapeEnvelope reads the bounds of the stored shape,
 * and Meets compares them with the filter's. A record without a shape gives S_OK and empty bounds,
 * which Meets takes as a miss.
 */
#include "inmemory/record_choice.h"

#include "host/geodatabase/class_definition.h"

namespace inmemory {

HRESULT ShapeEnvelope(const Record& record, WKSEnvelope* envelope) {
  using host::geodatabase::kNoCoordinate;
  *envelope = {kNoCoordinate, kNoCoordinate, kNoCoordinate, kNoCoordinate};
  const int index = record.Layout()->shape_index;
  if (index < 0) return S_OK;
  const VARIANT value = record.Values().Peek(static_cast<size_t>(index));
  if (value.vt != VT_UNKNOWN || !value.punkVal) return S_OK;
  // The model's own geometries give their bounds without an envelope object.
  ComPtr<IGeometryBounds> bounds;
  if (SUCCEEDED(QueryInterfaceAs(value.punkVal, &bounds)) && bounds) {
    return bounds->QueryBounds(&envelope->XMin, &envelope->YMin, &envelope->XMax,
                               &envelope->YMax);
  }
  ComPtr<IGeometry> shape;
  HRESULT hr = QueryInterfaceAs(value.punkVal, &shape);
  ComPtr<IEnvelope> box;
  if (SUCCEEDED(hr)) hr = shape->get_Envelope(box.Put());
  if (SUCCEEDED(hr))
    hr = box->QueryCoords(&envelope->XMin, &envelope->YMin, &envelope->XMax, &envelope->YMax);
  return hr;
}

bool RecordChoice::Meets(const Record& record) const {
  if (!by_envelope) return true;
  WKSEnvelope shape;
  // Bounds that cannot be read make the record a miss too; the error goes no further.
  if (FAILED(ShapeEnvelope(record, &shape)) || host::geodatabase::IsEmptyEnvelope(shape) ||
      host::geodatabase::IsEmptyEnvelope(envelope)) {
    return false;
  }
  // Touching edges count: x ranges 0 to 10 and 10 to 20 meet, because 10 <= 10, provided the y
  // ranges meet as well.
  return shape.XMin <= envelope.XMax && envelope.XMin <= shape.XMax &&
         shape.YMin <= envelope.YMax && envelope.YMin <= shape.YMax;
}

}  // namespace inmemory
