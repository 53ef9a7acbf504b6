// The library's factory of in-memory elements, which the module installs for
// the element classes (classes/element_factory.h).
#pragma once

#include "classes/element_factory.h"

namespace orvo {

// Makes nodes (type 1), links (type 2) and sublinks (type 5); for the other
// types no element is made and an element class asked for one answers E_NOTIMPL.
const ElementFactory& LibraryElementFactory();

}  // namespace orvo
