// The dataset "Network" as the host's geodatabase sees it: its name and whether
// it can be renamed, asked through its IDataset, which the dataset passes on to
// its stored dataset.
#include "com/com_ptr.h"
#include "console.h"
#include "framework/bstring.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "jobs.h"
#include "network_dataset.h"

namespace host {

bool ShowDatasetFacade(const std::string& workFolder) {
  Section("dataset as a geodatabase dataset");
  ComPtr<ISchematicDataset> dataset;
  if (FAILED(OpenNetworkDataset(workFolder, &dataset))) return false;
  ComPtr<IDataset> asDataset = dataset.As<IDataset>();
  BString name;
  VARIANT_BOOL canRename = VARIANT_FALSE;
  HRESULT hr = asDataset ? asDataset->get_Name(name.Put()) : E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = asDataset->CanRename(&canRename);
  return Tell(hr,
              "the dataset is named " + Utf8(name.View()) + " through its IDataset, and " +
                  (canRename ? "can" : "cannot") + " be renamed",
              "ask the dataset for its name through its IDataset");
}

}  // namespace host
