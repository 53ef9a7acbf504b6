/*
 * Passes the calls on a link's feature to the geometry and reference-link interfaces through
 * Forward or Edit, and keeps no vertices of its own. Shape, shape copy and drawing go to the
 * port-aware helpers of the base, which fall back to the ordinary record when neither end uses a
 * port. Methods that answer through an output pointer reject null before anything is forwarded.
 */
#include "features/mirelo_feature_link.h"

namespace orvo {

// The link's three interfaces are looked up first; all other identifiers, IUnknown among them
// unless FindInterface answers it, are left to the base.
HRESULT MireloFeatureLink::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloFeatureLink, IMireloFeatureLinkGeometry, IMireloFeatureReferenceLink>(
          this, riid, out)) {
    return S_OK;
  }
  return MireloFeature::InternalQueryInterface(riid, out);
}

HRESULT MireloFeatureLink::put_Value(LONG index, VARIANT value) {
  return PutLinkValue(index, value, false, kGlobalIdColumn);
}

HRESULT MireloFeatureLink::get_GlobalIDFieldIndex(LONG* index) {
  // Answers 20, or -1 when the diagram is read-only.
  return GlobalIdFieldIndex(kGlobalIdColumn, index);
}

HRESULT MireloFeatureLink::get_GlobalID(BSTR* id) {
  return GlobalIdOfColumn(kGlobalIdColumn, id);
}

HRESULT MireloFeatureLink::get_Shape(IGeometry** shape) {
  // The temporary pointer from ElementAs lives until the end of the whole statement, so the raw
  // link stays valid during the call. A feature without a link element passes null, which counts
  // as having no port and gives the base's shape.
  return PortedShape(ElementAs<IMireloLink>().Get(), false, shape);
}

HRESULT MireloFeatureLink::get_ShapeCopy(IGeometry** shape) {
  // With true the caller gets a clone, so changing it does not touch the element's geometry.
  return PortedShape(ElementAs<IMireloLink>().Get(), true, shape);
}

HRESULT MireloFeatureLink::Draw(LONG drawPhase, IUnknown* display, IUnknown* symbol,
                                VARIANT_BOOL symbolInstalled, IGeometry* geometry,
                                LONG drawStyle) {
  // The geometry argument is drawn only when no port geometry can be had; otherwise a projected
  // clone of the element's geometry takes its place.
  return DrawPorted(ElementAs<IMireloLink>().Get(), drawPhase, display, symbol, symbolInstalled,
                    geometry, drawStyle);
}

// ---------------------------------------------------------------------------
// Vertices: the editors run under the flush rule, the two vertex puts do not.

HRESULT MireloFeatureLink::get_OriginPoint(IUnknown* context, IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  // The context goes on untouched, and only the output pointer is checked at this level.
  return Forward(&IMireloFeatureLinkGeometry::get_OriginPoint, context, point);
}

HRESULT MireloFeatureLink::get_ExtremityPoint(IUnknown* context, IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  return Forward(&IMireloFeatureLinkGeometry::get_ExtremityPoint, context, point);
}

HRESULT MireloFeatureLink::get_VertexCount(LONG* count) {
  if (!ClearOutput(count)) return E_POINTER;
  return Forward(&IMireloFeatureLinkGeometry::get_VertexCount, count);
}

HRESULT MireloFeatureLink::GetVertex(LONG index, IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  return Forward(&IMireloFeatureLinkGeometry::GetVertex, index, point);
}

HRESULT MireloFeatureLink::PutVertex(LONG index, IPoint* point) {
  // The index is not checked here, so the result for one out of range is whatever the forwarded
  // call answers.
  return Forward(&IMireloFeatureLinkGeometry::PutVertex, index, point);
}

HRESULT MireloFeatureLink::get_InitialVertexCount(LONG* count) {
  if (!ClearOutput(count)) return E_POINTER;
  return Forward(&IMireloFeatureLinkGeometry::get_InitialVertexCount, count);
}

HRESULT MireloFeatureLink::GetInitialVertex(LONG index, IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  return Forward(&IMireloFeatureLinkGeometry::GetInitialVertex, index, point);
}

HRESULT MireloFeatureLink::PutInitialVertex(LONG index, IPoint* point) {
  // Takes the same path as PutVertex, so a change to how one of them is routed most likely
  // concerns the other too.
  return Forward(&IMireloFeatureLinkGeometry::PutInitialVertex, index, point);
}

HRESULT MireloFeatureLink::SaveInitialVertices(IGeometry* geometry) {
  // Unlike PutInitialVertex, which sets a single vertex, this hands over a whole geometry and goes
  // through Edit.
  return Edit(&IMireloFeatureLinkGeometry::SaveInitialVertices, geometry);
}

HRESULT MireloFeatureLink::get_InitialShape(IGeometry** shape) {
  if (!ClearOutput(shape)) return E_POINTER;
  return Forward(&IMireloFeatureLinkGeometry::get_InitialShape, shape);
}

HRESULT MireloFeatureLink::AddVertex(IPoint* point) {
  return Edit(&IMireloFeatureLinkGeometry::AddVertex, point);
}

HRESULT MireloFeatureLink::InsertVertex(LONG index, IPoint* point) {
  return Edit(&IMireloFeatureLinkGeometry::InsertVertex, index, point);
}

HRESULT MireloFeatureLink::QueryVertex(LONG index, IPoint* point) {
  // The caller supplies the point object, so there is no output pointer to clear. The call shares
  // the Edit path with the methods that change vertices.
  return Edit(&IMireloFeatureLinkGeometry::QueryVertex, index, point);
}

HRESULT MireloFeatureLink::InsertVertices(LONG index, IPointCollection* points) {
  return Edit(&IMireloFeatureLinkGeometry::InsertVertices, index, points);
}

HRESULT MireloFeatureLink::AddVertices(IPointCollection* points) {
  return Edit(&IMireloFeatureLinkGeometry::AddVertices, points);
}

HRESULT MireloFeatureLink::SetVertices(IPointCollection* points) {
  return Edit(&IMireloFeatureLinkGeometry::SetVertices, points);
}

HRESULT MireloFeatureLink::RemoveVertices(LONG index, LONG count) {
  // Both numbers are passed on as given, including a count of 0 or one that reaches past the last
  // vertex.
  return Edit(&IMireloFeatureLinkGeometry::RemoveVertices, index, count);
}

HRESULT MireloFeatureLink::RemoveAllVertices() {
  return Edit(&IMireloFeatureLinkGeometry::RemoveAllVertices);
}

// ---------------------------------------------------------------------------
// The elements standing on the link

HRESULT MireloFeatureLink::get_FeatureNodesOnLink(IEnumMireloFeatureNodeOnLink** nodes) {
  // The enumerator comes from the reference-link interface, not from the link geometry used above.
  if (!ClearOutput(nodes)) return E_POINTER;
  return Forward(&IMireloFeatureReferenceLink::get_FeatureNodesOnLink, nodes);
}

HRESULT MireloFeatureLink::get_FeatureSubLinks(IEnumMireloFeatureSubLink** subLinks) {
  if (!ClearOutput(subLinks)) return E_POINTER;
  return Forward(&IMireloFeatureReferenceLink::get_FeatureSubLinks, subLinks);
}

}  // namespace orvo
