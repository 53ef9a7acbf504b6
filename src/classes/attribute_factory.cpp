#include "classes/attribute_factory.h"

namespace orvo {
namespace {

// No kind at all: every creation answers the kind as unknown.
constexpr AttributeFactory kNoAttributeKinds{};

}  // namespace

int AttributeKindIndex(const CLSID& kind) {
  for (int i = 0; i < kAttributeKindCount; ++i) {
    if (kAttributeKinds[static_cast<size_t>(i)] == kind) return i;
  }
  return -1;
}

const AttributeFactory& CurrentAttributeFactory() {
  return InstalledTable<AttributeFactory>::Or(kNoAttributeKinds);
}

}  // namespace orvo
