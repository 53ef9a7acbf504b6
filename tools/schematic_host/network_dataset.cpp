/*
 * Opens a SQLite file as a workspace and, on top of it, the schematic dataset of a work folder,
 * making whichever of the two is not there yet. OpenNetworkDataset first gets the workspace from
 * OpenWorkspaceFile, then asks the storage side for its schematic interface, and only then opens
 * or creates the dataset through that. The first step that fails ends the chain, and its HRESULT
 * goes back to the caller.
 */
#include "network_dataset.h"

#include <filesystem>

#include "com/text.h"
#include "console.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "storage/ids.h"
#include "storage/interfaces.h"
#include "storage/storage_workspace.h"

namespace host {

namespace {

constexpr const char* kFileName = "datasets.db";

}  // namespace

HRESULT OpenWorkspaceFile(const std::string& path, ComPtr<IWorkspace>* workspace) {
  ComPtr<IWorkspaceFactory> factory;
  HRESULT hr = QvCreateInstance(CLSID_SqliteWorkspaceFactory, &factory, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  BString file(com::Utf8ToUtf16(path));
  // With an error_code, exists does not throw; a path that cannot be examined gives false and so
  // goes to Create.
  std::error_code error;
  const bool exists = std::filesystem::exists(path, error);
  hr = exists ? factory->OpenFromFile(file.Get(), workspace->Put())
              : factory->Create(file.Get(), workspace->Put());
  Tell(hr, std::string(exists ? "opened " : "created ") + path,
       (exists ? "open " : "create ") + path);
  return hr;
}

HRESULT OpenNetworkDataset(const std::string& workFolder, ComPtr<ISchematicDataset>* dataset) {
  ComPtr<IWorkspace> workspace;
  HRESULT hr =
      OpenWorkspaceFile((std::filesystem::path(workFolder) / kFileName).string(), &workspace);
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicWorkspace> schematic;
  hr = storage::GetSchematicWorkspace(workspace.Get(), schematic.Put());
  if (FAILED(hr)) {
    Line("could not reach the storage side of " + std::string(kFileName) + ": " + FailureText(hr));
    return hr;
  }
  const std::string dataset_name = Utf8(kNetworkDatasetName);
  BString name(kNetworkDatasetName);
  hr = schematic->OpenSchematicDataset(name.Get(), dataset->Put());
  // Only this code leads to a create. The flag stays true if the create then fails, so the message
  // names the step that really failed.
  const bool created = hr == SCHSTG_E_DATASET_NOT_FOUND;
  if (created) hr = schematic->CreateSchematicDataset(name.Get(), dataset->Put());
  if (FAILED(hr)) {
    Tell(hr, "", (created ? "create dataset " : "open dataset ") + dataset_name);
    return hr;
  }
  LONG number = -2;
  hr = (*dataset)->get_ID(&number);
  Tell(hr,
       (created ? "created dataset " : "opened dataset ") + dataset_name + " (number " +
           std::to_string(number) + ")",
       "read the number of dataset " + dataset_name);
  return hr;
}

}  // namespace host
