/*
 * Turns a feature's shape into plain vertices by asking which interface the shape answers to: a
 * point gives its one coordinate pair, a point collection its points in index order.
 */
#include "feature_shape.h"

#include <algorithm>
#include <cmath>

#include "framework/create_instance.h"

namespace host::picture {

namespace {

bool IsFinite(const Vertex& vertex) {
  return std::isfinite(vertex.x) && std::isfinite(vertex.y);
}

}  // namespace

HRESULT FeatureShapeReader::Read(IFeature* feature, std::vector<Vertex>* vertices) {
  vertices->clear();
  ComPtr<IGeometry> shape;
  HRESULT hr = feature->get_Shape(shape.Put());
  if (FAILED(hr) || !shape) return hr;
  // A shape that answers to neither interface passes both branches with hr still a success, so the
  // caller sees an empty buffer and not an error.
  if (ComPtr<IPoint> point = shape.As<IPoint>()) {
    Vertex at;
    hr = point->QueryCoords(&at.x, &at.y);
    if (SUCCEEDED(hr)) vertices->push_back(at);
  } else if (ComPtr<IPointCollection> path = shape.As<IPointCollection>()) {
    hr = ReadPath(path.Get(), vertices);
  }
  if (FAILED(hr)) return hr;
  // A shape with a vertex that is not finite (an empty point among them) has no
  // place in the picture.
  if (!std::all_of(vertices->begin(), vertices->end(), IsFinite)) vertices->clear();
  return S_OK;
}

HRESULT FeatureShapeReader::ReadPath(IPointCollection* path, std::vector<Vertex>* vertices) {
  LONG count = 0;
  HRESULT hr = path->get_PointCount(&count);
  // Created at the first path that has points and kept for later ones, so a walk needs one point
  // object, not one per vertex.
  if (SUCCEEDED(hr) && count > 0 && !scratch_) {
    hr = QvCreateInstance(CLSID_Point, &scratch_, CLSCTX_INPROC_SERVER);
  }
  for (LONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
    Vertex at;
    hr = path->QueryPoint(i, scratch_.Get());
    if (SUCCEEDED(hr)) hr = scratch_->QueryCoords(&at.x, &at.y);
    if (SUCCEEDED(hr)) vertices->push_back(at);
  }
  return hr;
}

}  // namespace host::picture
