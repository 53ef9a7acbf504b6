// The replayable operations as stored operations: the classes a stored
// diagram's container may make again from their stream form.
#pragma once

#include "com/unknown.h"

namespace orvo {

// Lists the three replayable operation classes under the category of stored
// operations, so that a stored diagram re-creates them from their bytes. A
// diagram does it each time before it reads its stored operations: the
// library's classes are creatable while the module is loaded, whether or not
// the server is registered (a host that unregisters it removes its class keys,
// categories and all).
HRESULT RegisterStoredOperationClasses();

}  // namespace orvo
