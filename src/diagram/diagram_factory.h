// The library's factory of in-memory diagrams, which the module installs for
// the templates (classes/diagram_factory.h).
#pragma once

#include "classes/diagram_factory.h"

namespace orvo {

// MireloDiagram is not part of the library yet: the table names no maker, and a
// template asked for a diagram answers E_NOTIMPL.
const DiagramFactory& LibraryDiagramFactory();

}  // namespace orvo
