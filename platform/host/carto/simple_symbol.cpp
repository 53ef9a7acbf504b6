/*
 * Reads a symbol whose whole body is the shared head, taking it over only when fully read.
 */
#include "host/carto/simple_symbol.h"

namespace host::carto {

namespace {
const com::ClassRegistration<SimpleSymbol> kRegistration(CLSID_SimpleSymbol);
}  // namespace

HRESULT SimpleSymbol::ReadBody(IStream* stream) {
  Head head;
  const HRESULT hr = ReadHead(stream, &head);
  if (SUCCEEDED(hr)) TakeHead(head);
  return hr;
}

}  // namespace host::carto
