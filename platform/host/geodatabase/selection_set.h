// SelectionSet: the object IDs of the rows a filter selected when the set was
// made; its searches read those rows that still exist.
#pragma once

#include <vector>

#include "host/geodatabase/cursor.h"
#include "host/geodatabase/table_interfaces.h"

namespace host::geodatabase {

HRESULT MakeSelectionSet(const CursorSource& source, std::vector<int64_t> rowids,
                         ISelectionSet** selection);

}  // namespace host::geodatabase
