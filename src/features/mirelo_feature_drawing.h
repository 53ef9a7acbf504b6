// MireloFeatureDrawing: the feature of a drawing, with its rotation and point
// geometry.
#pragma once

#include "features/feature_parts.h"
#include "interfaces/class_ids.h"

namespace orvo {

// The faces are separate bases, each with its own IUnknown methods, which is why the class names
// Unknown's versions as the ones to use. A new face also has to be listed in
// InternalQueryInterface, or clients cannot reach it.
class MireloFeatureDrawing final
    : public MireloFeature,
      public FeatureFace<MireloFeatureDrawing, IMireloFeatureDrawing>,
      public RotationPart<MireloFeatureDrawing>,
      public Delegating<MireloFeatureDrawing, IMireloFeatureDrawingGeometry> {
 public:
  // The column is reported as 18 in an editable diagram and as -1 in a read-only one.
  static constexpr LONG kGlobalIdColumn = 18;

  explicit MireloFeatureDrawing(IUnknown* outer = nullptr) : MireloFeature(outer) {}

  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;
  using MireloFeature::get_Extent;

  const OLECHAR* GetClassName() override { return u"MireloFeatureDrawing"; }
  HRESULT GetClassID(CLSID* clsid) override {
    return CopyClassId(CLSID_MireloFeatureDrawing, clsid);
  }

  HRESULT put_Value(LONG index, VARIANT value) override;
  HRESULT get_GlobalIDFieldIndex(LONG* index) override;
  HRESULT get_GlobalID(BSTR* id) override;
  // Also IMireloFeatureDrawingGeometry's.
  HRESULT QueryBoundingBox(IUnknown* display, double* xmin, double* ymin, double* xmax,
                           double* ymax) override;
  // This overload would hide the base's get_Extent without a display; the using declaration above
  // keeps both callable on the class.
  HRESULT get_Extent(IUnknown* display, IEnvelope** extent) override;

  // IMireloFeatureDrawingGeometry
  HRESULT get_Point(IPoint** point) override;
  HRESULT put_Point(IPoint* point) override;
  HRESULT get_InitialPoint(IPoint** point) override;
  HRESULT MoveTo(double x, double y) override;
  HRESULT QueryCoords(double* x, double* y) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
};

}  // namespace orvo
