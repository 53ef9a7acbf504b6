// Opens the schematic dataset "Network" kept in the SQLite file datasets.db of
// the work folder through the storage side, as a host application does (the
// storage side makes the library's SchematicDataset and attaches its stored
// dataset), creating both on the first run; then shows the dataset's number,
// the release of its storage and what its registries hold. A later run finds
// the file and the dataset by name again, with the same number.
#include <filesystem>

#include "com/com_ptr.h"
#include "com/text.h"
#include "console.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/schematic_dataset.h"
#include "jobs.h"
#include "storage/ids.h"
#include "storage/interfaces.h"
#include "storage/storage_workspace.h"

namespace host {
namespace {

constexpr const char16_t* kDatasetName = u"Network";
constexpr const char* kFileName = "datasets.db";

// The workspace of the file, made when it does not exist yet.
HRESULT OpenWorkspace(const std::string& path, ComPtr<IWorkspace>* workspace) {
  ComPtr<IWorkspaceFactory> factory;
  HRESULT hr = QvCreateInstance(CLSID_SqliteWorkspaceFactory, &factory, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  BString file(com::Utf8ToUtf16(path));
  const bool exists = std::filesystem::exists(path);
  hr = exists ? factory->OpenFromFile(file.Get(), workspace->Put())
              : factory->Create(file.Get(), workspace->Put());
  Line(std::string(exists ? "opened " : "created ") + path + ": " + Hex(hr));
  return hr;
}

// The dataset of that name, made when the workspace has none.
HRESULT OpenDataset(ISchematicWorkspace* workspace, ComPtr<ISchematicDataset>* dataset) {
  BString name(kDatasetName);
  HRESULT hr = workspace->OpenSchematicDataset(name.Get(), dataset->Put());
  if (hr == SCHSTG_E_DATASET_NOT_FOUND) {
    hr = workspace->CreateSchematicDataset(name.Get(), dataset->Put());
    Line("created dataset " + Utf8(kDatasetName) + ": " + Hex(hr));
  } else {
    Line("opened dataset " + Utf8(kDatasetName) + " by name: " + Hex(hr));
  }
  return hr;
}

void ShowRelease(ISchematicDataset* dataset) {
  ComPtr<ISchematicDatasetImpl> impl =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicDatasetImpl>();
  ComPtr<ISchematicDBDataset> storage;
  if (impl) impl->get_DBDataset(storage.Put());
  ComPtr<ISchematicDatabaseRelease> release = storage.As<ISchematicDatabaseRelease>();
  LONG major = 0, minor = 0, bugfix = 0;
  if (!release || FAILED(release->get_Release(&major))) {
    Line("release: not known");
    return;
  }
  release->get_MinorRelease(&minor);
  release->get_BugfixRelease(&bugfix);
  VARIANT_BOOL pending = VARIANT_FALSE;
  impl->get_LegacyModelPending(&pending);
  Line("storage release: " + std::to_string(major) + "." + std::to_string(minor) + "." +
       std::to_string(bugfix) + (pending ? " (older release)" : ""));
}

// "<count> <what>", or the failure of the enumeration.
template <class IEnum>
std::string Counted(HRESULT hr, IEnum* items, const char* what) {
  LONG count = 0;
  if (FAILED(hr) || !items || FAILED(items->get_Count(&count)))
    return std::string(what) + " " + Hex(hr);
  return std::to_string(count) + " " + what;
}

void ShowRegistries(ISchematicDataset* dataset) {
  ComPtr<ISchematicDataset> held(dataset);
  ComPtr<IEnumSchematicDataSource> dataSources;
  ComPtr<IEnumSchematicDiagramClass> templates;
  ComPtr<IEnumSchematicElementClass> elementClasses;
  ComPtr<IEnumSchematicUserDispatch> dispatches;
  const HRESULT hrSources =
      held.As<ISchematicDataSourceContainer>()->get_SchematicDataSources(dataSources.Put());
  const HRESULT hrTemplates =
      held.As<ISchematicDiagramClassContainer>()->get_SchematicDiagramClasses(templates.Put());
  const HRESULT hrClasses =
      held.As<ISchematicElementClassContainer>()->get_SchematicElementClasses(elementClasses.Put());
  const HRESULT hrDispatches =
      held.As<ISchematicUserDispatchContainer>()->get_SchematicUserDispatches(dispatches.Put());
  Line("registries: " + Counted(hrSources, dataSources.Get(), "data sources") + ", " +
       Counted(hrTemplates, templates.Get(), "diagram templates") + ", " +
       Counted(hrClasses, elementClasses.Get(), "element classes") + ", " +
       Counted(hrDispatches, dispatches.Get(), "user dispatches"));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  held.As<ISchematicDatasetImpl>()->get_IsLoaded(&loaded);
  Line(std::string("loaded: ") + (loaded ? "yes" : "no"));
}

}  // namespace

bool ShowDataset(const std::string& workFolder) {
  Section("schematic dataset");
  ComPtr<IWorkspace> workspace;
  if (FAILED(OpenWorkspace((std::filesystem::path(workFolder) / kFileName).string(), &workspace))) {
    return false;
  }
  ComPtr<ISchematicWorkspace> schematic;
  HRESULT hr = storage::GetSchematicWorkspace(workspace.Get(), schematic.Put());
  if (FAILED(hr)) {
    Line("no storage side: " + Hex(hr));
    return false;
  }
  ComPtr<ISchematicDataset> dataset;
  if (FAILED(OpenDataset(schematic.Get(), &dataset))) return false;
  LONG number = -2;
  hr = dataset->get_ID(&number);
  Line("dataset number: " + std::to_string(number) + " (" + Hex(hr) + ")");
  ShowRelease(dataset.Get());
  ShowRegistries(dataset.Get());
  return SUCCEEDED(hr);
}

}  // namespace host
