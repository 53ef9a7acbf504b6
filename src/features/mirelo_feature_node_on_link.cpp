/*
 * Serves a node-on-link feature under two faces, its own and that of a plain node, and passes
 * geometry and reference link calls to the element. Reads go through Forward and changes through
 * Edit. Writing the position column is turned into a PutPosition call, so both ways of moving the
 * node share one path. Drawing first fetches the element's reference link, and replacing that link
 * first counts the links that end at the node.
 */
#include "features/mirelo_feature_node_on_link.h"

#include "interfaces/enumerators.h"

namespace orvo {

HRESULT MireloFeatureNodeOnLink::InternalQueryInterface(REFIID riid, void** out) {
  // The IMireloFeature family goes to the kind's own interface, not to the
  // node face.
  if (FindInterface<IMireloFeatureNodeOnLink>(this, riid, out)) return S_OK;
  // Only the exact node interface ID is matched here. Both faces share base interfaces, so a wider
  // match could hand out the node face's copy of them.
  if (riid == IMireloFeatureNode::iid) {
    *out = static_cast<IMireloFeatureNode*>(this);
    // The pointer handed out carries its own reference, as COM requires; the caller releases it.
    AddRef();
    return S_OK;
  }
  if (FindInterface<IMireloFeatureRotation, IMireloFeatureNodeOnLinkGeometry>(this, riid, out)) {
    return S_OK;
  }
  return MireloFeature::InternalQueryInterface(riid, out);
}

HRESULT MireloFeatureNodeOnLink::put_Value(LONG index, VARIANT value) {
  constexpr LONG kPositionColumn = 15;
  constexpr LONG kReferenceLinkColumn = 16;
  constexpr LONG kFirstWritable = 18;
  if (index == kPositionColumn) {
    // Only a VT_R8 passes, so an integer 1 is refused. The range test is negated as a whole so
    // that NaN, which fails both comparisons, is refused too. For example, 0.25 goes on to
    // PutPosition as a relative position, while 1.5 gives E_FAIL.
    if (value.vt != VT_R8 || !(value.dblVal >= 0.0 && value.dblVal <= 1.0)) return E_FAIL;
    return PutPosition(nullptr, VARIANT_TRUE, value.dblVal);
  }
  // The link has its own setter, putref_ReferenceLink, with a check that a plain column write
  // would bypass.
  if (index == kReferenceLinkColumn) return E_FAIL;
  return PutPointKindValue(index, value, kFirstWritable, kGlobalIdColumn);
}

HRESULT MireloFeatureNodeOnLink::get_GlobalIDFieldIndex(LONG* index) {
  return GlobalIdFieldIndex(kGlobalIdColumn, index);
}

HRESULT MireloFeatureNodeOnLink::get_GlobalID(BSTR* id) {
  return GlobalIdOfColumn(kGlobalIdColumn, id);
}

ComPtr<IMireloLink> MireloFeatureNodeOnLink::ReferenceLinkOfElement() {
  ComPtr<IMireloLink> link;
  // Null comes back when there is no element of this kind; the result of the getter is not
  // reported, so callers test the pointer.
  if (ComPtr<IMireloNodeOnLink> node = ElementAs<IMireloNodeOnLink>()) {
    node->get_ReferenceLink(link.Put());
  }
  return link;
}

HRESULT MireloFeatureNodeOnLink::Draw(LONG drawPhase, IUnknown* display, IUnknown* symbol,
                                      VARIANT_BOOL symbolInstalled, IGeometry* geometry,
                                      LONG drawStyle) {
  // The temporary holds its reference until the whole call ends, so the raw pointer stays valid
  // while drawing.
  return DrawPorted(ReferenceLinkOfElement().Get(), drawPhase, display, symbol, symbolInstalled,
                    geometry, drawStyle);
}

HRESULT MireloFeatureNodeOnLink::QueryBoundingBox(IUnknown* display, double* xmin, double* ymin,
                                                  double* xmax, double* ymax) {
  return PointBoundingBox<IMireloFeatureNodeOnLinkGeometry>(display, xmin, ymin, xmax, ymax);
}

HRESULT MireloFeatureNodeOnLink::get_Extent(IUnknown* display, IEnvelope** extent) {
  return PointExtent<IMireloFeatureNodeOnLinkGeometry>(display, extent);
}

HRESULT MireloFeatureNodeOnLink::RemoveIncidentLinkVertices(LONG) {
  // The filter is ignored: there is nothing to remove, and callers that treat this as a plain node
  // get success.
  return S_OK;
}

HRESULT MireloFeatureNodeOnLink::get_ReferenceLink(IMireloFeatureLink** link) {
  if (!ClearOutput(link)) return E_POINTER;
  // Asks the element's node-on-link interface, not the geometry interface that the position calls
  // use.
  return Forward(&IMireloNodeOnLink::get_ReferenceLinkFeature, link);
}

HRESULT MireloFeatureNodeOnLink::putref_ReferenceLink(IMireloFeatureLink* link) {
  ComPtr<IEnumMireloFeatureLink> incident;
  LONG count = 0;
  // Refuses whenever it can't prove the node free: a failed query, a null enumerator or a failed
  // count all give E_FAIL, just as a count of 1 does. Only a count of 0 reaches Edit.
  if (FAILED(get_AllIncidentFeatureLinks(IncidentLinksOnce, incident.Put())) || !incident ||
      FAILED(incident->get_Count(&count)) || count >= 1) {
    return E_FAIL;
  }
  return Edit(&IMireloNodeOnLink::putref_ReferenceLinkFeature, link);
}

HRESULT MireloFeatureNodeOnLink::get_Point(IUnknown* context, IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  return Forward(&IMireloFeatureNodeOnLinkGeometry::get_Point, context, point);
}

HRESULT MireloFeatureNodeOnLink::get_InitialPoint(IUnknown* context, IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  return Forward(&IMireloFeatureNodeOnLinkGeometry::get_InitialPoint, context, point);
}

HRESULT MireloFeatureNodeOnLink::GetPosition(IUnknown* context, VARIANT_BOOL relative,
                                             double* position) {
  if (!ClearOutput(position)) return E_POINTER;
  return Forward(&IMireloFeatureNodeOnLinkGeometry::GetPosition, context, relative, position);
}

HRESULT MireloFeatureNodeOnLink::PutPosition(IUnknown* context, VARIANT_BOOL relative,
                                             double position) {
  // No range check is made here; the 0 to 1 test belongs to put_Value alone.
  return Edit(&IMireloFeatureNodeOnLinkGeometry::PutPosition, context, relative, position);
}

}  // namespace orvo
