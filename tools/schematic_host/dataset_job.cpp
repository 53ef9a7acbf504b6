// Opens the schematic dataset "Network" kept in the SQLite file datasets.db of
// the work folder through the storage side, as a host application does (the
// storage side makes the library's SchematicDataset and attaches its stored
// dataset), creating both on the first run; then shows the dataset's number,
// the release of its storage and what its registries hold. A later run finds
// the file and the dataset by name again, with the same number.
#include "com/com_ptr.h"
#include "console.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/schematic_dataset.h"
#include "jobs.h"
#include "network_dataset.h"
#include "storage/interfaces.h"

namespace host {
namespace {

void ShowRelease(ISchematicDataset* dataset) {
  ComPtr<ISchematicDatasetImpl> impl =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicDatasetImpl>();
  ComPtr<ISchematicDBDataset> storage;
  if (impl) impl->get_DBDataset(storage.Put());
  ComPtr<ISchematicDatabaseRelease> release = storage.As<ISchematicDatabaseRelease>();
  LONG major = 0, minor = 0, bugfix = 0;
  const HRESULT hr = release ? release->get_Release(&major) : E_NOINTERFACE;
  if (FAILED(hr)) {
    Line("the release of the storage is not known: " + FailureText(hr));
    return;
  }
  release->get_MinorRelease(&minor);
  release->get_BugfixRelease(&bugfix);
  VARIANT_BOOL pending = VARIANT_FALSE;
  impl->get_LegacyModelPending(&pending);
  Line("storage release: " + std::to_string(major) + "." + std::to_string(minor) + "." +
       std::to_string(bugfix) + (pending ? " (older release)" : ""));
}

// "<count> <what>", or why they could not be listed.
template <class IEnum>
std::string Counted(HRESULT hr, IEnum* items, const char* what) {
  LONG count = 0;
  if (SUCCEEDED(hr) && !items) hr = E_POINTER;
  if (SUCCEEDED(hr)) hr = items->get_Count(&count);
  if (FAILED(hr)) return std::string(what) + " not listed (" + FailureText(hr) + ")";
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
  Line("the dataset holds " + Counted(hrSources, dataSources.Get(), "data sources") + ", " +
       Counted(hrTemplates, templates.Get(), "diagram templates") + ", " +
       Counted(hrClasses, elementClasses.Get(), "element classes") + ", " +
       Counted(hrDispatches, dispatches.Get(), "user dispatches"));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  held.As<ISchematicDatasetImpl>()->get_IsLoaded(&loaded);
  Line(loaded ? "its registries are loaded" : "its registries are not loaded");
}

}  // namespace

bool ShowDataset(const std::string& workFolder) {
  Section("schematic dataset");
  ComPtr<ISchematicDataset> dataset;
  if (FAILED(OpenNetworkDataset(workFolder, &dataset))) return false;
  ShowRelease(dataset.Get());
  ShowRegistries(dataset.Get());
  return true;
}

}  // namespace host
