// The workspace as a dataset: an inner object that each workspace makes for
// itself, aggregated, and that answers IDataset for it. Its name is the file's
// base name without extension, its full name a dataset name of type
// kDatasetContainer, its subsets the workspace's datasets.
#pragma once

#include "com/unknown.h"

namespace host::geodatabase {

class Workspace;

// The inner object of `workspace` (its own unknown, counted once).
HRESULT MakeWorkspaceDataset(Workspace* workspace, IUnknown** inner);

}  // namespace host::geodatabase
