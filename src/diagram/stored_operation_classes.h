// The replayable operations as stored operations: the classes a stored
// diagram's container may make again from their stream form.
#pragma once

#include "com/unknown.h"

namespace orvo {

// Lists the three replayable operation classes under the category of stored
// operations, so that stored diagrams re-create them: when the module is
// attached, and again before a load replays the stored operations, since a
// host that unregisters the server removes its class keys, categories and all,
// while the module stays loaded and its classes creatable.
HRESULT RegisterStoredOperationClasses();

}  // namespace orvo
