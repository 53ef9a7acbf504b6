// The replayable operations as stored operations: the classes a stored
// diagram's container may make again from their stream form.
#pragma once

#include "com/unknown.h"

namespace orvo {

// Lists the three operation classes under the category of stored operations,
// so that stored diagrams re-create them. Done when the module is attached.
HRESULT RegisterStoredOperationClasses();

}  // namespace orvo
