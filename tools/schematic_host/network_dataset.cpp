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
  std::error_code error;
  const bool exists = std::filesystem::exists(path, error);
  hr = exists ? factory->OpenFromFile(file.Get(), workspace->Put())
              : factory->Create(file.Get(), workspace->Put());
  Line(std::string(exists ? "opened " : "created ") + path + ": " + Hex(hr));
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
    Line("no storage side: " + Hex(hr));
    return hr;
  }
  BString name(kNetworkDatasetName);
  hr = schematic->OpenSchematicDataset(name.Get(), dataset->Put());
  if (hr == SCHSTG_E_DATASET_NOT_FOUND) {
    hr = schematic->CreateSchematicDataset(name.Get(), dataset->Put());
    Line("created dataset " + Utf8(kNetworkDatasetName) + ": " + Hex(hr));
  } else {
    Line("opened dataset " + Utf8(kNetworkDatasetName) + " by name: " + Hex(hr));
  }
  return hr;
}

}  // namespace host
