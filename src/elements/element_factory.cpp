#include "elements/element_factory.h"

namespace orvo {
namespace {

// No kind is part of the library yet: the table names no maker.
constexpr ElementFactory kLibraryElements{};

}  // namespace

const ElementFactory& LibraryElementFactory() {
  return kLibraryElements;
}

}  // namespace orvo
