/*
 * Serves a sublink feature under its own face and that of a plain link. Shape and drawing calls
 * first fetch the element's reference link and hand it to the shared ported helpers. End nodes are
 * checked to be nodes on links before an edit is made. Vertex and port calls go through Forward,
 * writes included.
 */
#include "features/mirelo_feature_sub_link.h"

namespace orvo {
namespace {

bool IsNodeOnLinkFeature(IMireloFeatureNode* node) {
  // A null node is rejected before the query. The interface itself is the test, so any object that
  // answers it passes, whatever its class.
  ComPtr<IMireloFeatureNodeOnLink> onLink;
  return node && SUCCEEDED(QueryInterfaceAs(node, &onLink)) && onLink;
}

}  // namespace

HRESULT MireloFeatureSubLink::InternalQueryInterface(REFIID riid, void** out) {
  // The IMireloFeature family goes to the kind's own interface, not to the
  // link face.
  if (FindInterface<IMireloFeatureSubLink>(this, riid, out)) return S_OK;
  // Matches the link interface by its exact ID, after the sublink's own face has had its turn, so
  // shared base interfaces keep coming from one face.
  if (riid == IMireloFeatureLink::iid) {
    *out = static_cast<IMireloFeatureLink*>(this);
    // Counts the reference that the returned pointer stands for.
    AddRef();
    return S_OK;
  }
  if (FindInterface<IMireloFeatureSubLinkGeometry>(this, riid, out)) return S_OK;
  return MireloFeature::InternalQueryInterface(riid, out);
}

HRESULT MireloFeatureSubLink::put_Value(LONG index, VARIANT value) {
  // Takes the GUID column, 21 for this kind, so that the shared link code knows which column it
  // is.
  return PutLinkValue(index, value, true, kGlobalIdColumn);
}

HRESULT MireloFeatureSubLink::get_GlobalIDFieldIndex(LONG* index) {
  return GlobalIdFieldIndex(kGlobalIdColumn, index);
}

HRESULT MireloFeatureSubLink::get_GlobalID(BSTR* id) {
  return GlobalIdOfColumn(kGlobalIdColumn, id);
}

ComPtr<IMireloLink> MireloFeatureSubLink::ReferenceLinkOfElement() {
  // Null without a sublink element or a reference link; the getter's own result is not passed on.
  ComPtr<IMireloLink> link;
  if (ComPtr<IMireloSubLink> subLink = ElementAs<IMireloSubLink>()) {
    subLink->get_ReferenceLink(link.Put());
  }
  return link;
}

HRESULT MireloFeatureSubLink::get_Shape(IGeometry** shape) {
  // Differs from get_ShapeCopy only in the flag, so a change to the shape rules belongs in
  // PortedShape, where it serves both.
  return PortedShape(ReferenceLinkOfElement().Get(), false, shape);
}

HRESULT MireloFeatureSubLink::get_ShapeCopy(IGeometry** shape) {
  return PortedShape(ReferenceLinkOfElement().Get(), true, shape);
}

HRESULT MireloFeatureSubLink::Draw(LONG drawPhase, IUnknown* display, IUnknown* symbol,
                                   VARIANT_BOOL symbolInstalled, IGeometry* geometry,
                                   LONG drawStyle) {
  // The link is held by a temporary that lives until DrawPorted returns, which keeps the raw
  // pointer valid.
  return DrawPorted(ReferenceLinkOfElement().Get(), drawPhase, display, symbol, symbolInstalled,
                    geometry, drawStyle);
}

HRESULT MireloFeatureSubLink::putref_OriginNode(IMireloFeatureNode* node) {
  // Checked before Edit, so a refused node leaves the element untouched. Null is refused too,
  // which means an end can be replaced but not cleared through this call.
  if (!IsNodeOnLinkFeature(node)) return E_FAIL;
  return Edit(&IMireloLink::putref_OriginNode, node);
}

HRESULT MireloFeatureSubLink::putref_ExtremityNode(IMireloFeatureNode* node) {
  // Same rule as for the origin; each end is checked by itself, with no comparison between the
  // two.
  if (!IsNodeOnLinkFeature(node)) return E_FAIL;
  return Edit(&IMireloLink::putref_ExtremityNode, node);
}

HRESULT MireloFeatureSubLink::put_ExtremityPortNumber(LONG port) {
  // Uses Forward although it writes, unlike the end nodes above, because this put must not flush.
  return Forward(&IMireloLink::put_ExtremityPortNumber, port);
}

HRESULT MireloFeatureSubLink::get_ReferenceLink(IMireloFeatureLink** link) {
  if (!ClearOutput(link)) return E_POINTER;
  ComPtr<IMireloSubLink> subLink = ElementAs<IMireloSubLink>();
  // Doesn't use Forward, because a feature without a sublink element must answer S_OK with a null
  // link and not an error. Callers therefore test the pointer, not just the result.
  return subLink ? subLink->get_ReferenceLinkElement(link) : S_OK;
}

HRESULT MireloFeatureSubLink::get_OriginPoint(IUnknown* context, IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  // The context is passed on unread.
  return Forward(&IMireloFeatureSubLinkGeometry::get_OriginPoint, context, point);
}

HRESULT MireloFeatureSubLink::get_ExtremityPoint(IUnknown* context, IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  return Forward(&IMireloFeatureSubLinkGeometry::get_ExtremityPoint, context, point);
}

HRESULT MireloFeatureSubLink::get_VertexCount(LONG* count) {
  if (!ClearOutput(count)) return E_POINTER;
  return Forward(&IMireloFeatureSubLinkGeometry::get_VertexCount, count);
}

HRESULT MireloFeatureSubLink::GetVertex(LONG index, IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  // The index isn't checked here; the element decides what is in range.
  return Forward(&IMireloFeatureSubLinkGeometry::GetVertex, index, point);
}

HRESULT MireloFeatureSubLink::PutVertex(LONG index, IPoint* point) {
  // A write that skips Edit on purpose: vertices are often put one after another, and none of
  // these calls flushes.
  return Forward(&IMireloFeatureSubLinkGeometry::PutVertex, index, point);
}

HRESULT MireloFeatureSubLink::get_InitialVertexCount(LONG* count) {
  if (!ClearOutput(count)) return E_POINTER;
  return Forward(&IMireloFeatureSubLinkGeometry::get_InitialVertexCount, count);
}

HRESULT MireloFeatureSubLink::GetInitialVertex(LONG index, IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  return Forward(&IMireloFeatureSubLinkGeometry::GetInitialVertex, index, point);
}

HRESULT MireloFeatureSubLink::PutInitialVertex(LONG index, IPoint* point) {
  // Works on the initial vertices, which have their own count; an index from get_VertexCount need
  // not fit here.
  return Forward(&IMireloFeatureSubLinkGeometry::PutInitialVertex, index, point);
}

}  // namespace orvo
