// The selection sets of an in-memory class: the object IDs of the records a
// filter selected when the set was made. Its searches give those records that
// still exist and pass their own filter, in the set's order.
#pragma once

#include <vector>

#include "host/geodatabase/table_interfaces.h"
#include "inmemory/record_owner.h"

namespace inmemory {

HRESULT MakeRecordSelection(RecordOwner& owner, std::vector<LONG> oids, ISelectionSet** selection);

}  // namespace inmemory
