/*
 * Adds a font name to the colour and size of the symbol base, both as a property and as the last
 * part of the stream form, and registers the class under its identifier.
 */
#include "host/carto/text_symbol.h"

#include "host/geodatabase/arguments.h"

namespace host::carto {

namespace {
const com::ClassRegistration<TextSymbol> kRegistration(CLSID_TextSymbol);
}  // namespace

HRESULT TextSymbol::get_FontName(BSTR* name) {
  return geodatabase::GiveText(font_name_, name);
}

HRESULT TextSymbol::put_FontName(BSTR name) {
  return geodatabase::TakeText(name, &font_name_);
}

HRESULT TextSymbol::WriteBody(IStream* stream) const {
  const HRESULT hr = WriteHead(stream);
  return FAILED(hr) ? hr : WriteText(stream, font_name_);
}

HRESULT TextSymbol::ReadBody(IStream* stream) {
  Head head;
  std::u16string font;
  HRESULT hr = ReadHead(stream, &head);
  if (SUCCEEDED(hr)) hr = ReadText(stream, &font);
  if (FAILED(hr)) return hr;
  // From here nothing can fail, so head and font are taken together or not at all.
  TakeHead(head);
  font_name_ = std::move(font);
  return S_OK;
}

}  // namespace host::carto
