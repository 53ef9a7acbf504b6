/*
 * Gives the same symbol for every feature, so the feature argument is ignored and may be null. The
 * symbol is shared by reference with whoever set it.
 */
#include "host/carto/simple_renderer.h"

namespace host::carto {

namespace {
const com::ClassRegistration<SimpleRenderer> kRegistration(CLSID_SimpleRenderer);
}  // namespace

HRESULT SimpleRenderer::get_SymbolByFeature(IFeature*, ISymbol** symbol) {
  return get_Symbol(symbol);
}

HRESULT SimpleRenderer::get_Symbol(ISymbol** symbol) {
  return symbol_.CopyTo(symbol);
}

HRESULT SimpleRenderer::putref_Symbol(ISymbol* symbol) {
  symbol_.Assign(symbol);
  return S_OK;
}

HRESULT SimpleRenderer::ReadBody(IStream* stream) {
  // A failed read leaves the current symbol in place.
  ComPtr<ISymbol> symbol;
  const HRESULT hr = ReadNested(stream, &symbol, u"symbol");
  if (SUCCEEDED(hr)) symbol_ = std::move(symbol);
  return hr;
}

}  // namespace host::carto
