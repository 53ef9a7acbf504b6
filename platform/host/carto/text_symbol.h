// TextSymbol: the colour, size and font of a text.
#pragma once

#include <string>

#include "host/carto/symbol_base.h"

namespace host::carto {

class TextSymbol final : public SymbolBase<TextSymbol, ITextSymbol> {
 public:
  // Save writes the magic and Load compares it, so changing it makes stored text symbols
  // unreadable.
  static constexpr CLSID kClassId = CLSID_TextSymbol;
  static constexpr char kFormMagic[4] = {'O', 'T', 'S', 'Y'};
  static constexpr const char16_t* kFormName = u"text symbol";

  // A new text symbol has size 8, colour 0 and an empty font name until they are set or loaded.
  TextSymbol() : SymbolBase(8.0) {}

  // ITextSymbol
  HRESULT get_FontName(BSTR* name) override;
  HRESULT put_FontName(BSTR name) override;

  HRESULT WriteBody(IStream* stream) const;
  HRESULT ReadBody(IStream* stream);

 private:
  std::u16string font_name_;
};

}  // namespace host::carto
