// The attributes of a class as the main job lists them: one line each with
// its kind, its parameter set and its value for no element in particular, so
// that two processes holding the same class print the same lines.
#pragma once

#include "interfaces/object_classes.h"

namespace host {

void ShowAttributes(ISchematicElementClass* elementClass);

}  // namespace host
