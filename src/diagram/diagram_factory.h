// The library's factory of in-memory diagrams, which the module installs for
// the templates (classes/diagram_factory.h).
#pragma once

#include "classes/diagram_factory.h"

namespace orvo {

// Makes MireloDiagram.
const DiagramFactory& LibraryDiagramFactory();

}  // namespace orvo
