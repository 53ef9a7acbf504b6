#include "classes/element_factory.h"

namespace orvo {
namespace {

// Nothing installed: none is made.
constexpr ElementFactory kNoElements{};

}  // namespace

const ElementFactory& CurrentElementFactory() {
  return InstalledTable<ElementFactory>::Or(kNoElements);
}

}  // namespace orvo
