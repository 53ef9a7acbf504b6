// The geometry side of a link: its polyline of the two end points and the
// vertices between them, the vertex text it is made again from, and the
// vertex interface its feature forwards.
#include "dataset/dataset_helpers.h"
#include "elements/mirelo_link.h"
#include "elements/mirelo_node.h"
#include "elements/vertex_text.h"
#include "framework/variant.h"
#include "helpers/link_points.h"

namespace orvo {
namespace {

// A missing collection or a failed count gives 0. Range checks against the count less 2 then
// refuse every index.
LONG PointCountOf(IPointCollection* points) {
  LONG count = 0;
  if (!points || FAILED(points->get_PointCount(&count))) return 0;
  return count;
}

// The vertex `index` of a polyline's points (point index + 1): S_OK and null
// out of range.
HRESULT VertexOf(IPointCollection* points, LONG index, IPoint** point) {
  // The first and last points are the link's ends and not vertices. Of 5 points, vertices 0 to 2
  // are points 1 to 3; index 3 gives null.
  if (index < 0 || index >= PointCountOf(points) - 2) return S_OK;
  return points->get_Point(index + 1, point);
}

// Projects a copy of `point` into `reference` and puts it as the curve's end.
template <class Put>
void PutEnd(IPoint* point, ISpatialReference* reference, Put put) {
  // The geometry is another interface of the same object, so the projection changes `point` itself
  // and `put` receives it in the new reference. Pass a point that may be changed.
  ComPtr<IGeometry> geometry;
  if (!point || FAILED(QueryInterfaceAs(point, &geometry)) || !geometry) return;
  geometry->Project(reference);
  put(point);
}

// The point the link ends on at `node`'s `port`, in `reference`: the node's
// own point where it can lend it, else a copy of its port point projected.
ComPtr<IPoint> EndPointIn(IMireloNode* node, LONG port, IUnknown* context,
                          ISpatialReference* reference) {
  if (!node) return nullptr;
  // A lent point needs no projecting. A node of another implementation, or one that cannot lend
  // its point, falls through to the port point below.
  if (MireloNode* own = LibraryNodeOf(node)) {
    if (ComPtr<IPoint> lent = own->LendEndPoint(context, port, reference)) return lent;
  }
  ComPtr<IMireloFeatureNodeGeometry> geometry = ComPtr<IMireloNode>(node).As<IMireloFeatureNodeGeometry>();
  ComPtr<IPoint> point;
  if (!geometry || FAILED(geometry->GetPortPoint(context, port, point.Put()))) return nullptr;
  ComPtr<IPoint> projected;
  // The callback just keeps the point, so the result stays null when there was nothing to project.
  PutEnd(point.Get(), reference, [&](IPoint* p) { projected.Assign(p); });
  return projected;
}

}  // namespace

// The new polyline is complete before it replaces the old one, so text that cannot be read leaves
// the link's geometry as it was. No change is announced here; that is left to the caller.
HRESULT MireloLink::SetVerticesFromText(std::u16string_view text) {
  ComPtr<ISpatialReference> reference;
  GetSpatialReference(reference.Put());
  ComPtr<IGeometry> polyline;
  if (FAILED(BuildLinkPolyline(text, reference.Get(), polyline.Put())) || !polyline) {
    return E_FAIL;
  }
  Geometry() = polyline;
  return S_OK;
}

// Builds a new polyline on each call, apart from the one the link holds, so callers may change the
// result freely. A null text stands for a link without vertices.
HRESULT MireloLink::BuildInitialGeometry(IGeometry** polyline) {
  BString text = InitialVertexText();
  ComPtr<ISpatialReference> reference;
  GetSpatialReference(reference.Put());
  return BuildLinkPolyline(text.IsNull() ? kNoVertices : text.View(), reference.Get(), polyline);
}

HRESULT MireloLink::get_Geometry(IUnknown* context, IGeometry** geometry) {
  // The end points are those of the ports in the context asked for.
  if (IsDeleted()) return ReportEdgeDeleted(IMireloElementImpl::iid);
  if (!geometry) return E_POINTER;
  *geometry = nullptr;
  // The polyline is made when first asked for and kept. Later calls reuse it, so vertices edited
  // through Points stay.
  if (!Geometry()) {
    ComPtr<IGeometry> built;
    BuildInitialGeometry(built.Put());
    Geometry() = built;
  }
  if (!Geometry()) return E_FAIL;
  ComPtr<ICurve> curve = Geometry().As<ICurve>();
  if (!curve) return E_FAIL;
  ComPtr<ISpatialReference> reference;
  Geometry()->get_SpatialReference(reference.Put());
  // The ends are set anew on every call because the nodes may have moved since. They are written
  // into the kept polyline, so a call with another context changes the ends that an earlier caller
  // sees. An end without a node or a point keeps its present position.
  for (const Which which : {Which::kOrigin, Which::kExtremity}) {
    const End& end = EndOf(which);
    ComPtr<IPoint> point = EndPointIn(end.node.Get(), end.port, context, reference.Get());
    if (!point) continue;
    which == Which::kOrigin ? curve->put_FromPoint(point.Get()) : curve->put_ToPoint(point.Get());
  }
  // What goes out is the link's own polyline, not a copy.
  return Geometry().CopyTo(geometry);
}

HRESULT MireloLink::putref_Geometry(IGeometry* geometry) {
  if (!geometry) return E_FAIL;
  ComPtr<IPointCollection> points;
  if (FAILED(QueryInterfaceAs(geometry, &points)) || !points) return E_FAIL;
  // A link needs its two ends. A geometry with fewer than two points is passed over with S_FALSE,
  // and the current one stays.
  if (PointCountOf(points.Get()) < 2) return S_FALSE;
  return MireloLinkBase::putref_Geometry(geometry);
}

HRESULT MireloLink::RestoreInitialGeometry() {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloElement::iid);
  // Announced here because SetVerticesFromText does not do it.
  NotifyShapeChanged(VARIANT_TRUE);
  BString text = InitialVertexText();
  return SetVerticesFromText(text.Length() ? text.View() : kNoVertices);
}

// Gives the points of the link's own polyline with the ends brought up to date, so a change made
// to the collection is a change to the link. Null when there is no geometry, as for a deleted
// link.
ComPtr<IPointCollection> MireloLink::Points() {
  ComPtr<IGeometry> geometry;
  get_Geometry(nullptr, geometry.Put());
  return geometry.As<IPointCollection>();
}

// ---------------------------------------------------------------------------
// IMireloFeatureLinkGeometry: readers

HRESULT MireloLink::get_OriginPoint(IUnknown* context, IPoint** point) {
  if (EndOf(Which::kOrigin).node) return GetEndPoint(Which::kOrigin, context, point);
  if (!point) return E_POINTER;
  *point = nullptr;
  LONG count = 0;
  // An end without a node has no port to ask, so the vertex nearest to it stands in: here the
  // first one, in get_ExtremityPoint the last. A link without vertices gives S_OK and null.
  if (SUCCEEDED(get_VertexCount(&count)) && count > 0) return GetVertex(0, point);
  return S_OK;
}

HRESULT MireloLink::get_ExtremityPoint(IUnknown* context, IPoint** point) {
  if (EndOf(Which::kExtremity).node) return GetEndPoint(Which::kExtremity, context, point);
  if (!point) return E_POINTER;
  *point = nullptr;
  LONG count = 0;
  // With 3 vertices this is vertex 2, the last one before the end point.
  if (SUCCEEDED(get_VertexCount(&count)) && count > 0) return GetVertex(count - 1, point);
  return S_OK;
}

HRESULT MireloLink::get_VertexCount(LONG* count) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureLinkGeometry::iid);
  if (!count) return E_POINTER;
  // Of 5 points, 3 are vertices. Two points or fewer leave none, and the count does not go below
  // 0.
  const LONG points = PointCountOf(Points().Get());
  *count = points > 2 ? points - 2 : 0;
  return S_OK;
}

HRESULT MireloLink::GetVertex(LONG index, IPoint** point) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureLinkGeometry::iid);
  if (!point) return E_POINTER;
  *point = nullptr;
  ComPtr<IPointCollection> points = Points();
  if (!points) return E_FAIL;
  // An index out of range is not an error here: the caller gets S_OK and null and must test the
  // point.
  return VertexOf(points.Get(), index, point);
}

HRESULT MireloLink::PutVertex(LONG index, IPoint* point) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureLinkGeometry::iid);
  ComPtr<IPointCollection> points = Points();
  if (!points) return E_FAIL;
  // Unlike GetVertex, writing out of range fails. With 4 points, index 2 would be the end point,
  // which belongs to the node.
  if (index < 0 || index >= PointCountOf(points.Get()) - 2) return E_FAIL;
  return points->UpdatePoint(index + 1, point);
}

HRESULT MireloLink::get_InitialVertexCount(LONG* count) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureLinkGeometry::iid);
  if (!count) return E_POINTER;
  *count = 0;
  ComPtr<IGeometry> initial;
  // The count comes from a polyline built for this call, so edits to the current vertices do not
  // show in it.
  if (FAILED(BuildInitialGeometry(initial.Put())) || !initial) return E_FAIL;
  *count = PointCountOf(initial.As<IPointCollection>().Get()) - 2;
  return S_OK;
}

HRESULT MireloLink::GetInitialVertex(LONG index, IPoint** point) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureLinkGeometry::iid);
  if (!point) return E_POINTER;
  *point = nullptr;
  ComPtr<IGeometry> initial;
  BuildInitialGeometry(initial.Put());
  ComPtr<IPointCollection> points = initial.As<IPointCollection>();
  if (!points) return E_FAIL;
  return VertexOf(points.Get(), index, point);
}

HRESULT MireloLink::PutInitialVertex(LONG index, IPoint* point) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureLinkGeometry::iid);
  ComPtr<IGeometry> initial;
  BuildInitialGeometry(initial.Put());
  ComPtr<IPointCollection> points = initial.As<IPointCollection>();
  if (!points) return E_FAIL;
  // The range is that of PutVertex, so an index without an initial vertex is still refused.
  if (index < 0 || index >= PointCountOf(points.Get()) - 2) return E_FAIL;
  // The change goes to a copy that is let go of: the initial vertices stay.
  return points->UpdatePoint(index + 1, point);
}

HRESULT MireloLink::SaveInitialVertices(IGeometry* geometry) {
  ComPtr<ISpatialReference> reference;
  GetSpatialReference(reference.Put());
  // The geometry passed in is itself projected. The text has to be in the link's reference, since
  // BuildInitialGeometry reads it back in that one.
  if (geometry && reference) geometry->Project(reference.Get());
  BString text;
  const HRESULT hr =
      GetLinkPoints(geometry, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, text.Put());
  // A geometry without points gives no text to keep.
  if (FAILED(hr)) return hr;
  // This also marks the initial properties as changed, so the next StoreToRow writes the text into
  // the row.
  return PutInitialProperty(u"InitialListPoints", Variant(text.View()).Get());
}

HRESULT MireloLink::get_InitialShape(IGeometry** shape) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureLinkGeometry::iid);
  if (!shape) return E_POINTER;
  *shape = nullptr;
  ComPtr<IGeometry> initial;
  BuildInitialGeometry(initial.Put());
  ComPtr<ICurve> curve = initial.As<ICurve>();
  if (!curve) return E_FAIL;
  ComPtr<ISpatialReference> reference;
  initial->get_SpatialReference(reference.Put());
  for (const Which which : {Which::kOrigin, Which::kExtremity}) {
    // The ends come from where the nodes were first placed, not from their present ports as in
    // get_Geometry. A missing node or initial point leaves the end that the text gave.
    ComPtr<IMireloFeatureNodeGeometry> node = EndOf(which).node.As<IMireloFeatureNodeGeometry>();
    ComPtr<IPoint> point;
    if (!node || FAILED(node->get_InitialPoint(point.Put()))) continue;
    PutEnd(point.Get(), reference.Get(), [&](IPoint* p) {
      which == Which::kOrigin ? curve->put_FromPoint(p) : curve->put_ToPoint(p);
    });
  }
  *shape = initial.Detach();
  return S_OK;
}

// ---------------------------------------------------------------------------
// IMireloFeatureLinkGeometry: editors

template <class Edit>
HRESULT MireloLink::EditVertices(Edit edit) {
  // The frame of the editors: it refuses a deleted link, brings the polyline up to date and hands
  // it to `edit` with its point count. That count includes both ends, so vertex i is point i + 1
  // and the vertices number count - 2.
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureLinkGeometry::iid);
  ComPtr<IPointCollection> points = Points();
  if (!points) return E_FAIL;
  return edit(points.Get(), PointCountOf(points.Get()));
}

HRESULT MireloLink::AddVertex(IPoint* point) {
  return EditVertices([&](IPointCollection* points, LONG count) {
    // The change is announced before the points are touched. The editors that take an index check
    // it first, so a refused call announces nothing.
    NotifyShapeChanged(VARIANT_TRUE);
    // The position of the last point: with 4 points the new one becomes point 3 and the end moves
    // to 4. Adding after the end would turn the old end into a vertex.
    return points->AddPoint(point, count - 1);
  });
}

HRESULT MireloLink::InsertVertex(LONG index, IPoint* point) {
  return EditVertices([&](IPointCollection* points, LONG count) {
    // Between the two end points: before vertex `index`, or after the last one.
    if (index < 0 || index > count - 2) return E_INVALIDARG;
    NotifyShapeChanged(VARIANT_TRUE);
    // Index count - 2 is allowed and lands just before the end, where AddVertex puts its point.
    // With 4 points, index 2 gives point 3.
    return points->AddPoint(point, index + 1);
  });
}

HRESULT MireloLink::QueryVertex(LONG index, IPoint* point) {
  return EditVertices([&](IPointCollection* points, LONG count) {
    // The limit is one lower than for inserting, because the index must name a vertex that exists:
    // with 5 points, 0 to 2.
    if (index < 0 || index > count - 3) return E_INVALIDARG;
    NotifyShapeChanged(VARIANT_TRUE);
    return points->QueryPoint(index + 1, point);
  });
}

HRESULT MireloLink::InsertVertices(LONG index, IPointCollection* inserted) {
  if (!inserted) return S_OK;
  return EditVertices([&](IPointCollection* points, LONG count) {
    if (index < 0 || index > count - 2) return E_INVALIDARG;
    NotifyShapeChanged(VARIANT_TRUE);
    // The whole collection goes in before vertex `index`, under the same range as InsertVertex.
    return points->InsertPointCollection(index + 1, inserted);
  });
}

HRESULT MireloLink::AddVertices(IPointCollection* added) {
  if (!added) return S_OK;
  return EditVertices([&](IPointCollection* points, LONG count) {
    NotifyShapeChanged(VARIANT_TRUE);
    return points->InsertPointCollection(count - 1, added);
  });
}

HRESULT MireloLink::SetVertices(IPointCollection* vertices) {
  return EditVertices([&](IPointCollection* points, LONG) {
    NotifyShapeChanged(VARIANT_TRUE);
    // Once the old vertices are gone just the two ends remain, so the new ones go in at point 1.
    // The count given to the callback no longer holds by then and is not used. Null vertices leave
    // a straight link.
    HRESULT hr = RemoveAllVertices();
    if (FAILED(hr) || !vertices) return hr;
    return points->InsertPointCollection(1, vertices);
  });
}

// The limit is compared as a difference because index + count could overflow for large values.
// With 6 points there are 4 vertices: index 1 and count 3 pass, as 3 is not above 4 - 1, while
// count 4 is refused.
HRESULT MireloLink::RemoveVertices(LONG index, LONG count) {
  return EditVertices([&](IPointCollection* points, LONG pointCount) {
    // Only vertices go: the range stays between the two end points.
    if (index < 0 || count < 0 || count > pointCount - 2 - index) return E_INVALIDARG;
    NotifyShapeChanged(VARIANT_TRUE);
    return points->RemovePoints(index + 1, count);
  });
}

HRESULT MireloLink::RemoveAllVertices() {
  return EditVertices([&](IPointCollection* points, LONG count) {
    // A link that has just its ends is left alone, and no change is announced.
    if (count <= 2) return S_OK;
    NotifyShapeChanged(VARIANT_TRUE);
    // With 5 points this removes 3, starting at point 1, and leaves the two ends.
    return points->RemovePoints(1, count - 2);
  });
}

}  // namespace orvo
