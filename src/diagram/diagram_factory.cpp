/*
 * Supplies one constant factory, shared by the callers of LibraryDiagramFactory, whose newDiagram
 * function makes a new MireloDiagram at each call.
 */
#include "diagram/diagram_factory.h"

#include "diagram/mirelo_diagram.h"

namespace orvo {
namespace {

HRESULT NewDiagram(MireloDiagramObject** made) {
  *made = new MireloDiagram();  // carries its construction reference
  return S_OK;
}

constexpr DiagramFactory kLibraryDiagrams{.newDiagram = NewDiagram};

}  // namespace

const DiagramFactory& LibraryDiagramFactory() {
  return kLibraryDiagrams;
}

}  // namespace orvo
