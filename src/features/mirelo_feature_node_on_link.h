// MireloFeatureNodeOnLink: the feature of a node on link, seen as a node too,
// with its rotation, reference link and position along it.
#pragma once

#include "features/feature_parts.h"
#include "interfaces/class_ids.h"

namespace orvo {

class MireloFeatureNodeOnLink final
    : public MireloFeature,
      public FeatureFace<MireloFeatureNodeOnLink, IMireloFeatureNodeOnLink>,
      public NodeFeatureFace<MireloFeatureNodeOnLink>,
      public RotationPart<MireloFeatureNodeOnLink>,
      public Delegating<MireloFeatureNodeOnLink, IMireloFeatureNodeOnLinkGeometry> {
 public:
  static constexpr LONG kGlobalIdColumn = 18;

  explicit MireloFeatureNodeOnLink(IUnknown* outer = nullptr) : MireloFeature(outer) {}

  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;
  using MireloFeature::get_Extent;

  const OLECHAR* GetClassName() override { return u"MireloFeatureNodeOnLink"; }
  HRESULT GetClassID(CLSID* clsid) override {
    return CopyClassId(CLSID_MireloFeatureNodeOnLink, clsid);
  }

  // INITIALPOSITION (15) takes a relative position from 0 to 1; REFERENCELINK
  // (16) and the UGUID column are refused.
  HRESULT put_Value(LONG index, VARIANT value) override;
  HRESULT get_GlobalIDFieldIndex(LONG* index) override;
  HRESULT get_GlobalID(BSTR* id) override;
  HRESULT Draw(LONG drawPhase, IUnknown* display, IUnknown* symbol, VARIANT_BOOL symbolInstalled,
               IGeometry* geometry, LONG drawStyle) override;
  // Also IMireloFeatureNodeOnLinkGeometry's.
  HRESULT QueryBoundingBox(IUnknown* display, double* xmin, double* ymin, double* xmax,
                           double* ymax) override;
  HRESULT get_Extent(IUnknown* display, IEnvelope** extent) override;

  // IMireloFeatureNode: a node on link keeps no vertices of its links.
  HRESULT RemoveIncidentLinkVertices(LONG filter) override;

  // IMireloFeatureNodeOnLink. A new reference link is refused while links or
  // sublinks end at the node.
  HRESULT get_ReferenceLink(IMireloFeatureLink** link) override;
  HRESULT putref_ReferenceLink(IMireloFeatureLink* link) override;

  // IMireloFeatureNodeOnLinkGeometry
  HRESULT get_Point(IUnknown* context, IPoint** point) override;
  HRESULT get_InitialPoint(IUnknown* context, IPoint** point) override;
  HRESULT GetPosition(IUnknown* context, VARIANT_BOOL relative, double* position) override;
  HRESULT PutPosition(IUnknown* context, VARIANT_BOOL relative, double position) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  ComPtr<IMireloLink> ReferenceLinkOfElement();
};

}  // namespace orvo
