// MireloFeatureSubLink: the feature of a sublink, seen as a link too, whose
// ends are nodes on links.
#pragma once

#include "features/feature_parts.h"
#include "interfaces/class_ids.h"

namespace orvo {

class MireloFeatureSubLink final
    : public MireloFeature,
      public FeatureFace<MireloFeatureSubLink, IMireloFeatureSubLink>,
      public LinkFeatureFace<MireloFeatureSubLink>,
      public Delegating<MireloFeatureSubLink, IMireloFeatureSubLinkGeometry> {
 public:
  static constexpr LONG kGlobalIdColumn = 21;

  explicit MireloFeatureSubLink(IUnknown* outer = nullptr) : MireloFeature(outer) {}

  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  const OLECHAR* GetClassName() override { return u"MireloFeatureSubLink"; }
  HRESULT GetClassID(CLSID* clsid) override {
    return CopyClassId(CLSID_MireloFeatureSubLink, clsid);
  }

  HRESULT put_Value(LONG index, VARIANT value) override;
  HRESULT get_GlobalIDFieldIndex(LONG* index) override;
  HRESULT get_GlobalID(BSTR* id) override;
  // With a port at either end of the reference link: the element's geometry
  // for the class's owner.
  HRESULT get_Shape(IGeometry** shape) override;
  HRESULT get_ShapeCopy(IGeometry** shape) override;
  HRESULT Draw(LONG drawPhase, IUnknown* display, IUnknown* symbol, VARIANT_BOOL symbolInstalled,
               IGeometry* geometry, LONG drawStyle) override;

  // IMireloFeatureLink: the ends are nodes on links (E_FAIL for anything
  // else); the extremity port is put without flushing.
  HRESULT putref_OriginNode(IMireloFeatureNode* node) override;
  HRESULT putref_ExtremityNode(IMireloFeatureNode* node) override;
  HRESULT put_ExtremityPortNumber(LONG port) override;

  // IMireloFeatureSubLink: S_OK and null without a reference link.
  HRESULT get_ReferenceLink(IMireloFeatureLink** link) override;

  // IMireloFeatureSubLinkGeometry: none flushes.
  HRESULT get_OriginPoint(IUnknown* context, IPoint** point) override;
  HRESULT get_ExtremityPoint(IUnknown* context, IPoint** point) override;
  HRESULT get_VertexCount(LONG* count) override;
  HRESULT GetVertex(LONG index, IPoint** point) override;
  HRESULT PutVertex(LONG index, IPoint* point) override;
  HRESULT get_InitialVertexCount(LONG* count) override;
  HRESULT GetInitialVertex(LONG index, IPoint** point) override;
  HRESULT PutInitialVertex(LONG index, IPoint* point) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  ComPtr<IMireloLink> ReferenceLinkOfElement();
};

}  // namespace orvo
