// The feature base's shape, extent and bounding box: the element's geometry
// while its change has not reached the record, else the record's.
#include "features/mirelo_feature.h"
#include "host/geometry/interfaces.h"
#include "interfaces/diagram.h"

namespace orvo {
namespace {

// The element's geometry when its shape is pending; null otherwise.
ComPtr<IGeometry> PendingGeometry(IMireloElementImpl* element) {
  // Tests for VARIANT_TRUE exactly. A failed query, a shape that isn't pending and a failed
  // geometry read all give null, which sends the callers on to the record's shape.
  VARIANT_BOOL pending = VARIANT_FALSE;
  ComPtr<IGeometry> geometry;
  if (!element || FAILED(element->get_IsShapePending(&pending)) || pending != VARIANT_TRUE ||
      FAILED(element->get_Geometry(nullptr, geometry.Put()))) {
    return {};
  }
  return geometry;
}

}  // namespace

HRESULT MireloFeature::get_ShapeCopy(IGeometry** shape) {
  // While a shape is pending the record's is out of date, so the element's is used, as a clone the
  // caller may change freely. Otherwise the inner feature answers and also judges the output
  // pointer.
  if (ComPtr<IGeometry> pending = PendingGeometry(ElementAs<IMireloElementImpl>().Get())) {
    if (!shape) return E_POINTER;
    *shape = nullptr;
    ComPtr<IGeometry> copy = CloneGeometry(pending.Get());
    if (!copy) return E_FAIL;
    *shape = copy.Detach();
    return S_OK;
  }
  return innerFeature_ ? innerFeature_->get_ShapeCopy(shape) : E_FAIL;
}

HRESULT MireloFeature::get_Shape(IGeometry** shape) {
  // Taken as no session open when the element, its diagram or the edit
  // interface is missing.
  VARIANT_BOOL canStart = VARIANT_TRUE;
  ComPtr<IMireloElement> element = GetElement();
  ComPtr<IMireloDiagram> diagram;
  if (element && SUCCEEDED(element->get_Diagram(diagram.Put())) && diagram) {
    if (ComPtr<IMireloDiagramEdit> edit = diagram.As<IMireloDiagramEdit>()) {
      edit->get_CanStartEdit(&canStart);
    }
  }
  // With an edit session open, callers get a copy, so changes to what they receive don't reach the
  // element's own geometry.
  if (canStart == VARIANT_FALSE) return get_ShapeCopy(shape);
  if (ComPtr<IGeometry> pending = PendingGeometry(ElementAs<IMireloElementImpl>().Get())) {
    if (!shape) return E_POINTER;
    *shape = pending.Detach();
    return S_OK;
  }
  return innerFeature_ ? innerFeature_->get_Shape(shape) : E_FAIL;
}

HRESULT MireloFeature::putref_Shape(IGeometry* shape) {
  ComPtr<IMireloElementImpl> element = ElementAs<IMireloElementImpl>();
  ComPtr<IMireloFeature> owner;
  if (element && SUCCEEDED(element->get_Feature(owner.Put())) && owner) {
    // The element may belong to another feature object. The shape is then set on this object's
    // inner feature, whose result is dropped, and handed to the owner, whose result counts. When
    // this object is the owner, the element's geometry is edited instead; calling the owner again
    // would recurse without end.
    if (!IsSameObject(owner.Get(), AsFeature())) {
      if (innerFeature_) innerFeature_->putref_Shape(shape);
      return owner->putref_Shape(shape);
    }
    return EditElement<IMireloElementImpl>(
        [&](IMireloElementImpl* own) { return own->putref_Geometry(shape); });
  }
  // Without an element or an owner only the record can take the shape.
  return innerFeature_ ? innerFeature_->putref_Shape(shape) : E_FAIL;
}

HRESULT MireloFeature::get_Extent(IEnvelope** extent) {
  if (ComPtr<IGeometry> pending = PendingGeometry(ElementAs<IMireloElementImpl>().Get())) {
    return pending->get_Envelope(extent);
  }
  return innerFeature_ ? innerFeature_->get_Extent(extent) : E_FAIL;
}

HRESULT MireloFeature::get_Extent(IUnknown*, IEnvelope** extent) {
  // The qualified name calls the base version directly, past any override in a derived kind.
  return MireloFeature::get_Extent(extent);
}

HRESULT MireloFeature::QueryBoundingBox(IUnknown*, double* xmin, double* ymin, double* xmax,
                                        double* ymax) {
  if (!xmin || !ymin || !xmax || !ymax) return E_POINTER;
  *xmin = *ymin = *xmax = *ymax = 0.0;
  ComPtr<IEnvelope> extent;
  HRESULT hr = MireloFeature::get_Extent(extent.Put());
  if (FAILED(hr)) return hr;
  // A success without an envelope is still a failure here, since there is nothing to read
  // coordinates from.
  if (!extent) return E_FAIL;
  return extent->QueryCoords(xmin, ymin, xmax, ymax);
}

}  // namespace orvo
