// MireloFeatureNode: the feature of a node, with its rotation, root and end
// flags and point geometry.
#pragma once

#include "features/feature_parts.h"
#include "interfaces/class_ids.h"

namespace orvo {

// Joins the shared feature base with one part per interface family. The parts take this class as a
// template argument, and the overrides below replace what the kind must answer itself. Since
// several bases bring IUnknown methods, the using lines pick Unknown's versions.
class MireloFeatureNode final : public MireloFeature,
                                public NodeFeatureFace<MireloFeatureNode>,
                                public RotationPart<MireloFeatureNode>,
                                public Delegating<MireloFeatureNode, IMireloFeatureNodeFlags>,
                                public Delegating<MireloFeatureNode, IMireloFeatureNodeGeometry> {
 public:
  // Must match the record's layout: put_Value and both GUID getters use it. It sits right after
  // ROTATION, 17.
  static constexpr LONG kGlobalIdColumn = 18;

  // Without an outer unknown the feature stands alone.
  explicit MireloFeatureNode(IUnknown* outer = nullptr) : MireloFeature(outer) {}

  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;
  using MireloFeature::get_Extent;

  // Points to a string literal, so callers must not free it.
  const OLECHAR* GetClassName() override { return u"MireloFeatureNode"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(CLSID_MireloFeatureNode, clsid); }

  // ROTATION (17) takes a double; the UGUID column is refused.
  HRESULT put_Value(LONG index, VARIANT value) override;
  HRESULT get_GlobalIDFieldIndex(LONG* index) override;
  HRESULT get_GlobalID(BSTR* id) override;
  // Also IMireloFeatureNodeGeometry's.
  HRESULT QueryBoundingBox(IUnknown* display, double* xmin, double* ymin, double* xmax,
                           double* ymax) override;
  // Declaring this overload hides the base's one-argument get_Extent, which is why the using line
  // above brings it back.
  HRESULT get_Extent(IUnknown* display, IEnvelope** extent) override;

  // IMireloFeatureNodeFlags: a put equal to the element's flag does nothing.
  HRESULT get_RootFlag(VARIANT_BOOL* flag) override;
  // Changing a flag goes through Edit; see the source for how equality is judged.
  HRESULT put_RootFlag(VARIANT_BOOL flag) override;
  HRESULT get_EndFlag(VARIANT_BOOL* flag) override;
  HRESULT put_EndFlag(VARIANT_BOOL flag) override;

  // IMireloFeatureNodeGeometry
  HRESULT get_Point(IPoint** point) override;
  HRESULT put_Point(IPoint* point) override;
  HRESULT get_InitialPoint(IPoint** point) override;
  HRESULT SetPoint(IPoint* point) override;
  HRESULT MoveTo(double x, double y) override;
  HRESULT QueryCoords(double* x, double* y) override;
  HRESULT GetPortCount(IUnknown* context, ULONG* count) override;
  HRESULT GetPortPoint(IUnknown* context, LONG port, IPoint** point) override;
  HRESULT QueryPortCoords(IUnknown* context, LONG port, double* x, double* y) override;

 protected:
  // Reached through the public QueryInterface, not called by clients directly.
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
};

}  // namespace orvo
