#include "classes/diagram_factory.h"

namespace orvo {
namespace {

HRESULT NoDiagram(MireloDiagramObject** made) {
  *made = nullptr;
  return E_NOTIMPL;
}

constexpr DiagramFactory kNoDiagrams{.newDiagram = NoDiagram};

}  // namespace

const DiagramFactory& CurrentDiagramFactory() {
  return InstalledTable<DiagramFactory>::Or(kNoDiagrams);
}

}  // namespace orvo
