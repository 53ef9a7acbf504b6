#include "elements/element_factory.h"

namespace orvo {
namespace {

HRESULT NewMireloElement(LONG, MireloElementObject** made) {
  *made = nullptr;
  return E_NOTIMPL;
}

constexpr ElementFactory kLibraryElements{.newElement = NewMireloElement};

}  // namespace

const ElementFactory& LibraryElementFactory() {
  return kLibraryElements;
}

}  // namespace orvo
