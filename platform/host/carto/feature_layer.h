// FeatureLayer: draws a feature class with a renderer and labels it; keeps the
// names of its data so that it can be connected again elsewhere.
#pragma once

#include <string>

#include "host/carto/interfaces.h"
#include "host/carto/streamed_object.h"

namespace host::carto {

// The interface methods work on two members: described_, which is streamed, and feature_class_,
// which lasts only as long as the object is in use. State that must survive a copy through the
// stream belongs in Described and needs a matching step in both WriteBody and ReadBody.
class FeatureLayer final : public StreamedObject<FeatureLayer, ILayer, IFeatureLayer,
                                                 ISchematicSubLayer, ILayerDataConnect> {
 public:
  static constexpr CLSID kClassId = CLSID_FeatureLayer;
  static constexpr char kFormMagic[4] = {'O', 'F', 'L', 'Y'};
  static constexpr const char16_t* kFormName = u"feature layer";

  // ILayer
  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT get_Valid(VARIANT_BOOL* valid) override;

  // IFeatureLayer
  HRESULT get_FeatureClass(IFeatureClass** featureClass) override;
  HRESULT putref_FeatureClass(IFeatureClass* featureClass) override;
  HRESULT get_Renderer(IFeatureRenderer** renderer) override;
  HRESULT putref_Renderer(IFeatureRenderer* renderer) override;
  HRESULT get_RendererCompanion(IUID** companion) override;
  HRESULT putref_RendererCompanion(IUID* companion) override;
  HRESULT get_LabelClasses(ILabelClassCollection** labelClasses) override;
  HRESULT putref_LabelClasses(ILabelClassCollection* labelClasses) override;
  HRESULT get_DisplayLabels(VARIANT_BOOL* display) override;
  HRESULT put_DisplayLabels(VARIANT_BOOL display) override;
  HRESULT get_LabelUID(IUID** uid) override;
  HRESULT putref_LabelUID(IUID* uid) override;

  // ISchematicSubLayer
  HRESULT get_HasDataNames(VARIANT_BOOL* hasNames) override;
  HRESULT get_DataNames(ILayerDataNames** names) override;
  HRESULT putref_DataNames(ILayerDataNames* names) override;

  // ILayerDataConnect
  HRESULT Connect(IName* data, VARIANT_BOOL* connected) override;

  HRESULT WriteBody(IStream* stream) const;
  // Replaces the whole description and drops the open feature class on success; on failure changes
  // nothing in the layer.
  HRESULT ReadBody(IStream* stream);

 private:
  // What the stream form holds: everything but the open feature class.
  struct Described {
    std::u16string name;
    // Changed only by putref_DataNames and ReadBody; opening or setting a class leaves it alone.
    ComPtr<IName> source_name;
    // Follows the feature class whenever a non-null one is set, so a name given through
    // putref_DataNames lasts only until then.
    ComPtr<IName> data_name;
    ComPtr<IFeatureRenderer> renderer;
    ComPtr<IUID> companion;
    ComPtr<ILabelClassCollection> label_classes;
    bool display_labels = false;
    ComPtr<IUID> label_uid;
  };

  Described described_;
  // Null in a new layer and after ReadBody; get_Valid answers by this pointer alone, whatever
  // names the layer holds.
  ComPtr<IFeatureClass> feature_class_;
};

}  // namespace host::carto
