// SchematicLayerTemplate: the layer template of a diagram template, a group of
// layers (one per element class, named after it) that are not groups
// themselves, so neither its walks nor its stream form can loop.
#pragma once

#include <string>
#include <vector>

#include "host/carto/interfaces.h"
#include "host/carto/streamed_object.h"

namespace host::carto {

class SchematicLayerTemplate final
    : public StreamedObject<SchematicLayerTemplate, ILayer, ICompositeLayer, IGroupLayer,
                            ISchematicLayer, IHostObject> {
 public:
  static constexpr CLSID kClassId = CLSID_SchematicLayerTemplate;
  static constexpr char kFormMagic[4] = {'O', 'S', 'L', 'T'};
  static constexpr const char16_t* kFormName = u"layer template";

  // ILayer
  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT get_Valid(VARIANT_BOOL* valid) override;

  // ICompositeLayer
  HRESULT get_Count(LONG* count) override;
  HRESULT get_Layer(LONG index, ILayer** layer) override;

  // IGroupLayer
  HRESULT Add(ILayer* layer) override;
  HRESULT Delete(ILayer* layer) override;
  HRESULT Clear() override;

  // ISchematicLayer
  HRESULT Initialize() override;
  HRESULT RenameElementClass(BSTR oldName, BSTR newName) override;
  HRESULT RemoveElementClass(BSTR name) override;
  HRESULT FindSubLayer(BSTR name, ILayer** layer) override;

  HRESULT WriteBody(IStream* stream) const;
  HRESULT ReadBody(IStream* stream);

 private:
  using Layers = std::vector<ComPtr<ILayer>>;

  // S_OK when `layer` may join `layers`, else E_INVALIDARG with the reason.
  static HRESULT CheckJoin(const Layers& layers, ILayer* layer);
  // S_OK when each of `layers` may join those before it, else as CheckJoin.
  static HRESULT CheckRules(const Layers& layers);
  // The sublayer named `name` in `layers` (ignoring case), or layers.end().
  static Layers::const_iterator Find(const Layers& layers, std::u16string_view name);

  std::u16string name_;
  Layers sublayers_;
};

}  // namespace host::carto
