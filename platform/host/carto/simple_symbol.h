// SimpleSymbol: one colour and one size, for markers, lines and fills alike.
#pragma once

#include "host/carto/symbol_base.h"

namespace host::carto {

class SimpleSymbol final : public SymbolBase<SimpleSymbol, ISymbol> {
 public:
  static constexpr CLSID kClassId = CLSID_SimpleSymbol;
  static constexpr char kFormMagic[4] = {'O', 'S', 'S', 'Y'};
  static constexpr const char16_t* kFormName = u"simple symbol";

  SimpleSymbol() : SymbolBase(1.0) {}

  HRESULT WriteBody(IStream* stream) const { return WriteHead(stream); }
  HRESULT ReadBody(IStream* stream);
};

}  // namespace host::carto
