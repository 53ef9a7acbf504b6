// What the feature kinds share: the UGUID column, the point kinds' bounding
// box and the shape and drawing of the link kinds whose ends leave from ports.
#include "features/mirelo_feature.h"
#include "host/carto/display_interfaces.h"
#include "host/geometry/interfaces.h"
#include "interfaces/diagram.h"

namespace orvo {
namespace {

// Polygon shapes: the box of a point kind is its shape's extent.
constexpr LONG kPolygonShape = 4;

// The port numbers start at 0 and the getters' results are not looked at, so a port that cannot be
// read counts as none. One end is enough: origin 0 with extremity 3 answers true. A null link
// answers false.
bool LeavesFromPort(IMireloLink* link) {
  LONG origin = 0;
  LONG extremity = 0;
  if (!link) return false;
  link->get_OriginPortNumber(&origin);
  link->get_ExtremityPortNumber(&extremity);
  return origin != 0 || extremity != 0;
}

// The spatial reference a display draws in; null without one.
ComPtr<ISpatialReference> DisplayReference(IUnknown* display) {
  // Each step runs only if the one before it gave an object, so a display that lacks an interface
  // or a transformation ends in a null reference and not in an error.
  ComPtr<IDisplay> shown;
  ComPtr<IDisplayTransformation> transformation;
  ComPtr<ISpatialReference> reference;
  if (display && SUCCEEDED(QueryInterfaceAs(display, &shown)) && shown &&
      SUCCEEDED(shown->get_DisplayTransformation(transformation.Put())) && transformation) {
    transformation->get_SpatialReference(reference.Put());
  }
  return reference;
}

}  // namespace

// A read-only diagram answers -1 with S_OK, so callers must test the index before using it as a
// column.
HRESULT MireloFeature::GlobalIdFieldIndex(LONG column, LONG* index) {
  if (!index) return E_POINTER;
  *index = IsDiagramReadOnly() ? -1 : column;
  return S_OK;
}

HRESULT MireloFeature::GlobalIdOfColumn(LONG column, BSTR* id) {
  if (!ClearOutput(id)) return E_POINTER;
  if (IsDiagramReadOnly()) return E_FAIL;
  Variant value;
  // Only a string is handed out. A failed read or a value of another type, such as VT_NULL, still
  // ends in S_OK without an ID.
  if (SUCCEEDED(AsFeature()->get_Value(column, value.Put())) && value.Type() == VT_BSTR) {
    VARIANT text;
    // Detaching takes the string away from the Variant, whose destructor would otherwise free the
    // text that the caller now owns.
    value.Detach(&text);
    *id = text.bstrVal;
  }
  return S_OK;
}

HRESULT MireloFeature::PutPointKindValue(LONG index, VARIANT value, LONG firstWritable,
                                         LONG globalIdColumn) {
  constexpr LONG kRotationColumn = 17;
  // The qualified name calls the base's version directly. A virtual call would come back to the
  // kind's own put_Value, which calls this method, and never end.
  if (index < kFirstKindColumn) return MireloFeature::put_Value(index, value);
  if (index == kRotationColumn) {
    // The type must be VT_R8 exactly, as nothing is converted: 90 passed as VT_I4 fails with
    // E_FAIL.
    if (value.vt != VT_R8) return E_FAIL;
    return Edit(&IMireloFeatureRotation::put_Rotation, value.dblVal);
  }
  // The global ID is refused even if the column would otherwise count as writable.
  if (index == globalIdColumn || !IsWritableField(firstWritable, index)) return E_FAIL;
  return PutElementFieldValue(index, value);
}

template <class G>
HRESULT MireloFeature::PointBoundingBox(IUnknown* display, double* xmin, double* ymin,
                                        double* xmax, double* ymax) {
  // All four pointers are checked before any is written, so E_POINTER leaves the caller's values
  // as they were.
  if (!xmin || !ymin || !xmax || !ymax) return E_POINTER;
  *xmin = *ymin = *xmax = *ymax = 0.0;
  // Only shapes that are not polygons need the display, which goes to the geometry interface G. A
  // polygon's box is read from its extent and is the same for every display.
  if (ShapeTypeOfClass() != kPolygonShape) {
    return Forward(&G::QueryBoundingBox, display, xmin, ymin, xmax, ymax);
  }
  ComPtr<IEnvelope> extent;
  const HRESULT hr = AsFeature()->get_Extent(extent.Put());
  if (FAILED(hr)) return hr;
  // A successful call that gives no envelope is turned into E_FAIL, with the four values still at
  // 0.
  return extent ? extent->QueryCoords(xmin, ymin, xmax, ymax) : E_FAIL;
}

template <class G>
HRESULT MireloFeature::PointExtent(IUnknown* display, IEnvelope** extent) {
  HRESULT hr = AsFeature()->get_Extent(extent);
  // The plain extent is the final answer for polygons, and a failure or a missing envelope is
  // passed on unchanged. A null output pointer is left to get_Extent to judge.
  if (FAILED(hr) || !extent || !*extent || ShapeTypeOfClass() == kPolygonShape) return hr;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  hr = PointBoundingBox<G>(display, &xmin, &ymin, &xmax, &ymax);
  if (FAILED(hr)) return hr;
  // The box for this display overwrites the coordinates of the envelope already obtained, so the
  // caller gets that same object.
  return (*extent)->PutCoords(xmin, ymin, xmax, ymax);
}

// The template bodies are visible only in this file, so each geometry interface used elsewhere
// must be instantiated here. A new point kind without its two lines would fail to link.
template HRESULT MireloFeature::PointBoundingBox<IMireloFeatureNodeGeometry>(IUnknown*, double*,
                                                                             double*, double*,
                                                                             double*);
template HRESULT MireloFeature::PointBoundingBox<IMireloFeatureDrawingGeometry>(
    IUnknown*, double*, double*, double*, double*);
template HRESULT MireloFeature::PointBoundingBox<IMireloFeatureNodeOnLinkGeometry>(
    IUnknown*, double*, double*, double*, double*);
template HRESULT MireloFeature::PointExtent<IMireloFeatureNodeGeometry>(IUnknown*, IEnvelope**);
template HRESULT MireloFeature::PointExtent<IMireloFeatureDrawingGeometry>(IUnknown*,
                                                                           IEnvelope**);
template HRESULT MireloFeature::PointExtent<IMireloFeatureNodeOnLinkGeometry>(IUnknown*,
                                                                              IEnvelope**);

// The class's owner is the key under which the element is asked for its geometry. Without an
// owner, an element, a port or a computed geometry, the base's shape is answered instead.
HRESULT MireloFeature::PortedShape(IMireloLink* link, bool copy, IGeometry** shape) {
  ComPtr<IObjectClass> objectClass;
  ComPtr<IUnknown> owner;
  if (SUCCEEDED(get_SchematicObjectClass(objectClass.Put())) && objectClass) {
    if (ComPtr<IMireloFeatureClassImpl> impl = objectClass.As<IMireloFeatureClassImpl>()) {
      impl->get_Owner(owner.Put());
    }
  }
  ComPtr<IMireloElementImpl> element = ElementAs<IMireloElementImpl>();
  ComPtr<IGeometry> computed;
  if (owner && element && LeavesFromPort(link) && shape &&
      SUCCEEDED(element->get_Geometry(owner.Get(), computed.Put())) && computed) {
    // Without a copy the caller gets the very object the element answered. If cloning fails,
    // computed becomes null and the base's copy is used.
    if (copy) computed = CloneGeometry(computed.Get());
    if (computed) {
      *shape = computed.Detach();
      return S_OK;
    }
  }
  // The calls are qualified because the link's overrides lead back into this method.
  return copy ? MireloFeature::get_ShapeCopy(shape) : MireloFeature::get_Shape(shape);
}

// Here the key is the object the diagram's symbology gives for the display, where PortedShape uses
// the class's owner. If any piece is missing, the geometry passed in is drawn as it came.
HRESULT MireloFeature::DrawPorted(IMireloLink* link, LONG drawPhase, IUnknown* display,
                                  IUnknown* symbol, VARIANT_BOOL symbolInstalled,
                                  IGeometry* geometry, LONG drawStyle) {
  ComPtr<IMireloElement> element = GetElement();
  ComPtr<IMireloDiagram> diagram;
  ComPtr<IUnknown> key;
  if (element && SUCCEEDED(element->get_Diagram(diagram.Put())) && diagram) {
    if (ComPtr<IMireloDiagramSymbologyImpl> symbology = diagram.As<IMireloDiagramSymbologyImpl>()) {
      symbology->GetKeyObject(display, key.Put());
    }
  }
  ComPtr<IMireloElementImpl> impl = element ? element.As<IMireloElementImpl>() : nullptr;
  ComPtr<IGeometry> own;
  if (!key || !LeavesFromPort(link) || !impl ||
      FAILED(impl->get_Geometry(key.Get(), own.Put())) || !own) {
    return DrawRecord(drawPhase, display, symbol, symbolInstalled, geometry, drawStyle);
  }
  // The element's own geometry stays as it is: the display gets a projected clone.
  ComPtr<IGeometry> drawn = CloneGeometry(own.Get());
  if (!drawn) return E_FAIL;
  ComPtr<ISpatialReference> kept;
  // The reference has to be read before the projection replaces it, since it is needed to bring
  // the clone back after drawing.
  drawn->get_SpatialReference(kept.Put());
  ComPtr<ISpatialReference> shown = DisplayReference(display);
  if (display) drawn->Project(shown.Get());
  const HRESULT hr = DrawRecord(drawPhase, display, symbol, symbolInstalled, drawn.Get(), drawStyle);
  // In phase 1 the clone also becomes the row's shape. It is first projected back, so that the row
  // does not end up in the display's coordinates. The other phases leave the row alone, and the
  // answer is the drawing's result whatever happens here.
  if (drawPhase == 1) {
    drawn->Project(kept.Get());
    PutRowShape(drawn.Get(), VARIANT_FALSE);
  }
  return hr;
}

}  // namespace orvo
