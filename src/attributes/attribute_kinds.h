// The attribute kinds of the library, as the object classes make them
// (classes/attribute_factory.h). The module puts this table in place when it
// is attached.
#pragma once

#include "classes/attribute_factory.h"

namespace orvo {

// One constructor per kind, at its place in kAttributeKinds; a kind not built
// yet has none, and a class answers it as an unknown kind.
const AttributeFactory& LibraryAttributeFactory();

}  // namespace orvo
