/*
 * Computes the size and growth of a box and builds boxes from plain Bounds. PutCoords puts swapped
 * ends in order, but Read and the setters of single sides do not, so a box may hold a minimum
 * above its maximum; get_Width, get_Height and Expand then treat it as empty.
 */
#include "host/geometry/envelope.h"

#include <algorithm>
#include <utility>

namespace host::geometry {

namespace {

const com::ClassRegistration<Envelope> registration(CLSID_Envelope);

// Moves both ends of [low, high] outwards by `delta`, or scales the span about its
// middle by `delta` when `asRatio`; neither end passes the middle.
void ExpandSpan(double& low, double& high, double delta, bool asRatio) {
  const double middle = low + (high - low) / 2;
  if (asRatio) {
    // A ratio below 0 counts as 0 and shrinks the span to its middle. The span [0, 10] with ratio
    // 2 becomes [-5, 15].
    const double half = (high - low) / 2 * std::max(delta, 0.0);
    low = middle - half;
    high = middle + half;
  } else {
    // The span [0, 10] with delta -7 would cross over to [7, 3]; the limits make both ends 5.
    low = std::min(low - delta, middle);
    high = std::max(high + delta, middle);
  }
}

}  // namespace

void BoxContent::Write(FormWriter& writer) const {
  // Read takes the six values in this same order.
  for (double v : {xy.xmin, xy.ymin, xy.xmax, xy.ymax, mmin, mmax})
    writer.WriteDouble(v);
}

bool BoxContent::Read(FormReader& reader) {
  for (double* v : {&xy.xmin, &xy.ymin, &xy.xmax, &xy.ymax, &mmin, &mmax}) {
    if (!reader.ReadDouble(v)) return false;
  }
  return true;
}

bool operator==(const BoxContent& a, const BoxContent& b) {
  return SameCoordinate(a.xy.xmin, b.xy.xmin) && SameCoordinate(a.xy.ymin, b.xy.ymin) &&
         SameCoordinate(a.xy.xmax, b.xy.xmax) && SameCoordinate(a.xy.ymax, b.xy.ymax) &&
         SameCoordinate(a.mmin, b.mmin) && SameCoordinate(a.mmax, b.mmax);
}

HRESULT Envelope::get_Width(double* width) {
  if (!width) return E_POINTER;
  // An empty box has width NaN, which tells it from a box of width 0.
  const Bounds& b = content().xy;
  *width = b.IsEmpty() ? kNaN : b.xmax - b.xmin;
  return S_OK;
}

HRESULT Envelope::get_Height(double* height) {
  if (!height) return E_POINTER;
  const Bounds& b = content().xy;
  *height = b.IsEmpty() ? kNaN : b.ymax - b.ymin;
  return S_OK;
}

HRESULT Envelope::Expand(double dx, double dy, VARIANT_BOOL asRatio) {
  Bounds& b = content().xy;
  if (b.IsEmpty()) return S_OK;
  ExpandSpan(b.xmin, b.xmax, dx, asRatio == VARIANT_TRUE);
  ExpandSpan(b.ymin, b.ymax, dy, asRatio == VARIANT_TRUE);
  return S_OK;
}

HRESULT Envelope::PutCoords(double xmin, double ymin, double xmax, double ymax) {
  // A NaN end fails the comparison, so it is stored where it was given and leaves the box empty.
  if (xmin > xmax) std::swap(xmin, xmax);
  if (ymin > ymax) std::swap(ymin, ymax);
  content().xy = {xmin, ymin, xmax, ymax};
  return S_OK;
}

HRESULT Envelope::QueryCoords(double* xmin, double* ymin, double* xmax, double* ymax) {
  // All four pointers are tested before the first write, so a failed call changes none of them.
  if (!xmin || !ymin || !xmax || !ymax) return E_POINTER;
  const Bounds& b = content().xy;
  *xmin = b.xmin;
  *ymin = b.ymin;
  *xmax = b.xmax;
  *ymax = b.ymax;
  return S_OK;
}

HRESULT MakeEnvelope(const Bounds& bounds, ISpatialReference* reference, IEnvelope** envelope) {
  if (!envelope) return E_POINTER;
  *envelope = nullptr;
  ComPtr<Envelope> created;
  const HRESULT hr = com::MakeObject(&created);
  if (FAILED(hr)) return hr;
  // Bounds with swapped ends count as empty, yet PutCoords would reorder them into a real box;
  // skipping the call keeps the new envelope empty.
  if (!bounds.IsEmpty()) created->PutCoords(bounds.xmin, bounds.ymin, bounds.xmax, bounds.ymax);
  created->putref_SpatialReference(reference);
  *envelope = static_cast<IEnvelope*>(created.Detach());
  return S_OK;
}

}  // namespace host::geometry
