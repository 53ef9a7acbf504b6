// The library's factory of in-memory elements, which the module installs for
// the element classes (classes/element_factory.h).
#pragma once

#include "classes/element_factory.h"

namespace orvo {

// Makes the element of each type the library builds (elements/element_factory.cpp
// lists them); for another type no element is made and an element class asked
// for one answers E_NOTIMPL.
const ElementFactory& LibraryElementFactory();

}  // namespace orvo
