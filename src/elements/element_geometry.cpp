// The element's geometry: kept as a copy or as given, read, moved and turned
// in a given spatial reference, and projected into the element's own.
#include "dataset/dataset_helpers.h"
#include "elements/class_reference_hold.h"
#include "elements/kind_values.h"
#include "elements/mirelo_element.h"
#include "framework/create_instance.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geometry/interfaces.h"

namespace orvo {

// Null when the object offers no IClone, when cloning fails, or when the clone does not answer
// IGeometry; putref_Geometry turns that null into E_FAIL.
ComPtr<IGeometry> CloneGeometry(IGeometry* geometry) {
  ComPtr<IClone> source;
  ComPtr<IClone> clone;
  if (FAILED(QueryInterfaceAs(geometry, &source)) || !source ||
      FAILED(source->Clone(clone.Put())) || !clone) {
    return nullptr;
  }
  ComPtr<IGeometry> copy = clone.As<IGeometry>();
  if (ComPtr<IGeometryCloneState> state = clone.As<IGeometryCloneState>()) state->put_State(0);
  return copy;
}

ComPtr<IGeometry> GeometryOf(IUnknown* object) {
  ComPtr<IGeometry> geometry;
  QueryInterfaceAs(object, &geometry);
  return geometry;
}

ComPtr<ISpatialReference> ReferenceOf(IGeometry* geometry) {
  ComPtr<ISpatialReference> reference;
  if (geometry) geometry->get_SpatialReference(reference.Put());
  return reference;
}

// Asks the object itself to be a spatial reference, where the overload above reads the reference
// of a geometry. The static type of the argument chooses: an IGeometry pointer goes to the other
// one, a plain IUnknown pointer comes here even if a geometry stands behind it.
ComPtr<ISpatialReference> ReferenceOf(IUnknown* object) {
  ComPtr<ISpatialReference> reference;
  QueryInterfaceAs(object, &reference);
  return reference;
}

ComPtr<IPoint> NewPoint(ISpatialReference* reference, double x, double y) {
  ComPtr<IPoint> point;
  if (FAILED(QvCreateInstance(CLSID_Point, &point)) || !point) return nullptr;
  // Attaching a reference converts no coordinates, so x and y must already be given in
  // `reference`.
  if (ComPtr<IGeometry> geometry = point.As<IGeometry>()) {
    geometry->putref_SpatialReference(reference);
  }
  point->put_X(x);
  point->put_Y(y);
  return point;
}

HRESULT MireloElement::putref_Geometry(IGeometry* geometry) {
  // Announced while geometry_ still holds the old shape; a refused announcement leaves that shape
  // in place.
  HRESULT hr = NotifyShapeChanged(VARIANT_TRUE);
  if (FAILED(hr)) return hr;
  if (!geometry) return E_FAIL;
  ComPtr<IGeometry> copy = CloneGeometry(geometry);
  if (!copy) return E_FAIL;
  // The copy keeps the caller's later edits, and the projection below, from touching each other's
  // geometry. It is kept before it is projected, so when ProjectGeometry finds no reference the
  // new shape stays, in the reference it came with.
  geometry_ = copy;
  return ProjectGeometry();
}

// Keeps the given object itself: no copy, no projection and no announcement. The caller therefore
// shares the geometry with the element, and the change bit and the feature's row are updated here
// at once instead of by CommitShapeChanged.
HRESULT MireloElement::SetGeometry(IGeometry* geometry) {
  if (deleted_) return ReportDeleted();
  geometry_.Assign(geometry);
  changeBits_ |= changed::kShape;
  if (feature_) {
    if (ComPtr<IMireloFeatureImpl> impl = feature_.As<IMireloFeatureImpl>()) {
      impl->PutRowShape(geometry, VARIANT_TRUE);
    }
  }
  return S_OK;
}

// Hands out the element's own geometry, not a copy. MoveGeometry and RotateGeometry rely on this:
// they alter the object they get here and put nothing back.
HRESULT MireloElement::get_Geometry(IUnknown*, IGeometry** geometry) {
  if (deleted_) return ReportDeleted();
  if (!geometry) return E_POINTER;
  *geometry = nullptr;
  if (!geometry_) return E_FAIL;
  return geometry_.CopyTo(geometry);
}

// S_FALSE, with geometry_ untouched, when the stored element gives no feature row or no shape.
// Otherwise the shape takes the full path of putref_Geometry: announced, copied and projected.
HRESULT MireloElement::UpdateShapeFromStore() {
  if (deleted_) return ReportDeleted();
  ComPtr<IStoredElement> stored;
  get_SchematicElement(stored.Put());
  ComPtr<IFeature> row;
  ComPtr<IGeometry> shape;
  if (FAILED(QueryInterfaceAs(stored.Get(), &row)) || !row ||
      FAILED(row->get_ShapeCopy(shape.Put())) || !shape) {
    return S_FALSE;
  }
  return putref_Geometry(shape.Get());
}

// Three sources in order: a read-only diagram's own dataset, the class of the feature, the element
// class. The first that applies decides alone; if it fails to answer, its failure is returned and
// the later ones are not tried.
HRESULT MireloElement::GetSpatialReference(ISpatialReference** reference) {
  if (!reference) return E_POINTER;
  *reference = nullptr;
  ComPtr<IMireloDiagramImpl> diagram;
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  if (net_ && SUCCEEDED(QueryInterfaceAs(net_, &diagram)) && diagram &&
      SUCCEEDED(diagram->get_IsReadOnly(&readOnly)) && readOnly == VARIANT_TRUE) {
    return SpatialReferenceOf(net_, reference);
  }
  if (feature_) {
    ComPtr<IObjectClass> featureClass;
    feature_->get_Class(featureClass.Put());
    return SpatialReferenceOf(featureClass.Get(), reference);
  }
  if (!elementClass_) return E_FAIL;
  // The elements a class walk makes ask their class's reference one after another.
  HRESULT held = S_OK;
  if (ClassReferenceHold::Answer(elementClass_.Get(), reference, &held)) return held;
  return SpatialReferenceOf(elementClass_.Get(), reference);
}

HRESULT MireloElement::ProjectGeometry() {
  ComPtr<ISpatialReference> reference;
  GetSpatialReference(reference.Put());
  // A null reference covers both a failed read and one that answered null, so the code of the call
  // above is not needed.
  if (!reference || !geometry_) return E_FAIL;
  return geometry_->Project(reference.Get());
}

// ---------------------------------------------------------------------------
// Moves

template <class Transform>
HRESULT MireloElement::TransformIn(IGeometry* geometry, ISpatialReference* reference,
                                   Transform transform) {
  // Queried first, so that a geometry that cannot be transformed is refused before it has been
  // projected anywhere.
  ComPtr<ITransform2D> transformable;
  if (FAILED(QueryInterfaceAs(geometry, &transformable)) || !transformable) return E_FAIL;
  ComPtr<ISpatialReference> own;
  geometry->get_SpatialReference(own.Put());
  // The transform's numbers count in `reference`: if that is in metres, a dx of 10 moves a
  // geometry kept in degrees by 10 metres.
  HRESULT hr = geometry->Project(reference);
  if (FAILED(hr)) return hr;
  hr = transform(transformable.Get());
  // Done whether or not the transform succeeded, so that the geometry returns to its own
  // reference; the caller gets the transform's code, not this one's.
  geometry->Project(own.Get());
  return hr;
}

HRESULT MireloElement::MoveGeometry(IUnknown* context, ISpatialReference* reference, double dx,
                                    double dy) {
  // Comes before the transform because the geometry is altered in place, and its old shape cannot
  // be read from the element afterwards.
  NotifyShapeChanged(VARIANT_TRUE);
  ComPtr<IGeometry> geometry;
  get_Geometry(context, geometry.Put());
  if (!geometry) return E_FAIL;
  return TransformIn(geometry.Get(), reference,
                     [dx, dy](ITransform2D* transform) { return transform->Move(dx, dy); });
}

HRESULT MireloElement::RotateGeometry(IUnknown* context, IPoint* point, double angle) {
  NotifyShapeChanged(VARIANT_TRUE);
  if (!point) return E_FAIL;
  ComPtr<IGeometry> geometry;
  get_Geometry(context, geometry.Put());
  if (!geometry) return E_FAIL;
  ComPtr<IGeometry> pointGeometry;
  // The turn is made in the point's own reference, so that the centre's coordinates and the
  // geometry's are in the same system.
  ComPtr<ISpatialReference> reference;
  if (SUCCEEDED(QueryInterfaceAs(point, &pointGeometry)) && pointGeometry) {
    pointGeometry->get_SpatialReference(reference.Put());
  }
  return TransformIn(geometry.Get(), reference.Get(), [point, angle](ITransform2D* transform) {
    return transform->Rotate(point, angle);
  });
}

}  // namespace orvo
