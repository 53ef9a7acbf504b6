// A dataset's template "Network" whose elements are made from class queries
// at every load (query evaluation mode 2) on the dataset's own workspace: the
// stations of its table "stations" (NAME, X, Y) as nodes placed by X and Y,
// and the lines of its table "lines" (NAME, FROM_STATION, TO_STATION) as
// links between the stations they name. With a stored diagram "D". The
// replayable operations' tests and fuzz target stand on it.
#pragma once

#include "com/com_ptr.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/schematic_dataset.h"

namespace orvo::testing {

inline constexpr const char16_t* kNetworkTemplate = u"Network";
inline constexpr const char16_t* kNetworkDiagram = u"D";

// The two tables, empty, in the workspace.
HRESULT CreateNetworkTables(IWorkspace* workspace);
// The template, its classes and the stored diagram, saved into the dataset.
HRESULT MakeNetworkTemplate(ISchematicDataset* dataset);

}  // namespace orvo::testing
