#include "diagram/diagram_factory.h"

namespace orvo {
namespace {

// No kind is part of the library yet: the table names no maker.
constexpr DiagramFactory kLibraryDiagrams{};

}  // namespace

const DiagramFactory& LibraryDiagramFactory() {
  return kLibraryDiagrams;
}

}  // namespace orvo
