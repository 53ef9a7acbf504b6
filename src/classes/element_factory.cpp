#include "classes/element_factory.h"

namespace orvo {
namespace {

HRESULT NoElement(LONG, MireloElementObject** made) {
  *made = nullptr;
  return E_NOTIMPL;
}

constexpr ElementFactory kNoElements{.newElement = NoElement};

}  // namespace

const ElementFactory& CurrentElementFactory() {
  return InstalledTable<ElementFactory>::Or(kNoElements);
}

}  // namespace orvo
