// The schematic dataset "Network" of the main job, kept in the SQLite file
// datasets.db of the work folder and reached through the storage side, as a
// host application reaches it.
#pragma once

#include <string>

#include "com/com_ptr.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/schematic_dataset.h"

namespace host {

inline constexpr const char16_t* kNetworkDatasetName = u"Network";

// The workspace of a SQLite file, made when the file does not exist yet.
HRESULT OpenWorkspaceFile(const std::string& path, ComPtr<IWorkspace>* workspace);

// The dataset "Network" of the work folder, made (file and dataset) when there
// is none yet; the lines written say which.
HRESULT OpenNetworkDataset(const std::string& workFolder, ComPtr<ISchematicDataset>* dataset);

}  // namespace host
