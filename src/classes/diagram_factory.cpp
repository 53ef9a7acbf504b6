#include "classes/diagram_factory.h"

namespace orvo {
namespace {

// Nothing installed: none is made.
constexpr DiagramFactory kNoDiagrams{};

}  // namespace

const DiagramFactory& CurrentDiagramFactory() {
  return InstalledTable<DiagramFactory>::Or(kNoDiagrams);
}

}  // namespace orvo
