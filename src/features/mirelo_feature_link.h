// MireloFeatureLink: the feature of a link, with its ends, ports, vertices
// and the elements standing on it.
#pragma once

#include "features/feature_parts.h"
#include "interfaces/class_ids.h"

namespace orvo {

// Joins the base feature with the faces for link data, vertices and the elements standing on the
// link. The base's shape and drawing methods are overridden because a link that leaves from a port
// takes its geometry from the element and not from the record.
class MireloFeatureLink final : public MireloFeature,
                                public LinkFeatureFace<MireloFeatureLink>,
                                public Delegating<MireloFeatureLink, IMireloFeatureLinkGeometry>,
                                public Delegating<MireloFeatureLink, IMireloFeatureReferenceLink> {
 public:
  // Links have their global ID in column 20, drawings in 18, so the number must be passed to the
  // shared helpers and cannot be fixed there.
  static constexpr LONG kGlobalIdColumn = 20;

  explicit MireloFeatureLink(IUnknown* outer = nullptr) : MireloFeature(outer) {}

  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  const OLECHAR* GetClassName() override { return u"MireloFeatureLink"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(CLSID_MireloFeatureLink, clsid); }

  // Hands the column number of the global ID to the link kinds' shared write helper.
  HRESULT put_Value(LONG index, VARIANT value) override;
  HRESULT get_GlobalIDFieldIndex(LONG* index) override;
  HRESULT get_GlobalID(BSTR* id) override;
  // With a port at either end: the element's geometry for the class's owner.
  HRESULT get_Shape(IGeometry** shape) override;
  // Differs from get_Shape in cloning the element's geometry, so use it when the result is going
  // to be modified.
  HRESULT get_ShapeCopy(IGeometry** shape) override;
  // May replace the row's shape as a side effect: in phase 1, a link with a port stores the
  // geometry it has just drawn.
  HRESULT Draw(LONG drawPhase, IUnknown* display, IUnknown* symbol, VARIANT_BOOL symbolInstalled,
               IGeometry* geometry, LONG drawStyle) override;

  // IMireloFeatureLinkGeometry
  HRESULT get_OriginPoint(IUnknown* context, IPoint** point) override;
  HRESULT get_ExtremityPoint(IUnknown* context, IPoint** point) override;
  HRESULT get_VertexCount(LONG* count) override;
  HRESULT GetVertex(LONG index, IPoint** point) override;
  // This and PutInitialVertex bypass the Edit path that the other vertex changes take.
  HRESULT PutVertex(LONG index, IPoint* point) override;
  HRESULT get_InitialVertexCount(LONG* count) override;
  HRESULT GetInitialVertex(LONG index, IPoint** point) override;
  HRESULT PutInitialVertex(LONG index, IPoint* point) override;
  HRESULT SaveInitialVertices(IGeometry* geometry) override;
  HRESULT get_InitialShape(IGeometry** shape) override;
  HRESULT AddVertex(IPoint* point) override;
  HRESULT InsertVertex(LONG index, IPoint* point) override;
  // Fills a point the caller already has, where GetVertex hands out a point object through its
  // output.
  HRESULT QueryVertex(LONG index, IPoint* point) override;
  HRESULT InsertVertices(LONG index, IPointCollection* points) override;
  HRESULT AddVertices(IPointCollection* points) override;
  HRESULT SetVertices(IPointCollection* points) override;
  HRESULT RemoveVertices(LONG index, LONG count) override;
  HRESULT RemoveAllVertices() override;

  // IMireloFeatureReferenceLink
  HRESULT get_FeatureNodesOnLink(IEnumMireloFeatureNodeOnLink** nodes) override;
  // Null is refused with E_POINTER, as in get_FeatureNodesOnLink.
  HRESULT get_FeatureSubLinks(IEnumMireloFeatureSubLink** subLinks) override;

 protected:
  // Must list each interface added to the bases above, since a base alone does not make it
  // available to clients.
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
};

}  // namespace orvo
