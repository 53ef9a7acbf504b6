#include "diagram/diagram_factory.h"

namespace orvo {
namespace {

HRESULT NewMireloDiagram(MireloDiagramObject** made) {
  *made = nullptr;
  return E_NOTIMPL;
}

constexpr DiagramFactory kLibraryDiagrams{.newDiagram = NewMireloDiagram};

}  // namespace

const DiagramFactory& LibraryDiagramFactory() {
  return kLibraryDiagrams;
}

}  // namespace orvo
