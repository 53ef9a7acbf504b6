// SimpleRenderer: draws every feature with one symbol.
#pragma once

#include "host/carto/interfaces.h"
#include "host/carto/streamed_object.h"

namespace host::carto {

class SimpleRenderer final
    : public StreamedObject<SimpleRenderer, IFeatureRenderer, ISimpleRenderer> {
 public:
  static constexpr CLSID kClassId = CLSID_SimpleRenderer;
  static constexpr char kFormMagic[4] = {'O', 'S', 'R', 'D'};
  static constexpr const char16_t* kFormName = u"simple renderer";

  // IFeatureRenderer: the one symbol, whatever the feature.
  HRESULT get_SymbolByFeature(IFeature* feature, ISymbol** symbol) override;
  // ISimpleRenderer
  HRESULT get_Symbol(ISymbol** symbol) override;
  HRESULT putref_Symbol(ISymbol* symbol) override;

  HRESULT WriteBody(IStream* stream) const { return WriteNested(stream, symbol_.Get()); }
  HRESULT ReadBody(IStream* stream);

 private:
  ComPtr<ISymbol> symbol_;
};

}  // namespace host::carto
