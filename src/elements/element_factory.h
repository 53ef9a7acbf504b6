// The library's factory of in-memory elements, which the module installs for
// the element classes (classes/element_factory.h).
#pragma once

#include "classes/element_factory.h"

namespace orvo {

// The element kinds are not part of the library yet: the table names no maker,
// and an element class asked for an element answers E_NOTIMPL.
const ElementFactory& LibraryElementFactory();

}  // namespace orvo
