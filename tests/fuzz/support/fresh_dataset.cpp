#include "fuzz/support/fresh_dataset.h"

#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/element_types.h"
#include "module/library_module.h"
#include "storage/storage_workspace.h"
#include "support/dataset/dataset_object.h"

namespace orvo::fuzz {
namespace {

struct NewClass {
  const OLECHAR* name;
  LONG elementType;  // 0: a template
};
constexpr NewClass kClasses[] = {
    {u"Overview", 0},
    {u"Detail", 0},
    {u"Stations", orvoSchematicNodeType},
    {u"Substations", orvoSchematicNodeType},
    {u"Lines", orvoSchematicLinkType},
};

HRESULT MakeClasses(ISchematicDataset* dataset) {
  HRESULT hr = dataset->put_DesignMode(VARIANT_TRUE);
  for (const NewClass& made : kClasses) {
    if (FAILED(hr)) return hr;
    BString name(made.name);
    if (made.elementType == 0) {
      ComPtr<ISchematicDiagramClass> diagramClass;
      hr = dataset->CreateSchematicDiagramClass(name.Get(), diagramClass.Put());
    } else {
      ComPtr<ISchematicElementClass> elementClass;
      hr = dataset->CreateSchematicElementClass(name.Get(), made.elementType, elementClass.Put());
    }
  }
  return hr;
}

}  // namespace

void AttachLibraryOnce() {
  static const HRESULT attached = AttachLibraryModule();
  (void)attached;
}

FreshDataset::FreshDataset() {
  doubles_.emplace();
  ComPtr<IWorkspaceFactory> factory;
  HRESULT hr = QvCreateInstance(CLSID_SqliteWorkspaceFactory, &factory, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = factory->CreateInMemory(workspace_.Put());
  if (SUCCEEDED(hr)) hr = storage::GetSchematicWorkspace(workspace_.Get(), storage_.Put());
  BString name(u"Network");
  if (SUCCEEDED(hr)) hr = storage_->CreateSchematicDataset(name.Get(), dataset_.Put());
  if (SUCCEEDED(hr)) hr = MakeClasses(dataset_.Get());
  ComPtr<ISchematicElementClass> stations = ElementClass(u"Stations");
  ComPtr<ISchematicElementClass> substations = ElementClass(u"Substations");
  if (SUCCEEDED(hr) && stations && substations) hr = substations->putref_Parent(stations.Get());
  if (FAILED(hr)) dataset_.Reset();
}

FreshDataset::~FreshDataset() {
  dataset_.Reset();
  storage_.Reset();
  workspace_.Reset();
  doubles_.reset();
}

SchematicDataset& FreshDataset::Object() {
  return testing::DatasetObject(dataset_.Get());
}

ComPtr<ISchematicElementClass> FreshDataset::ElementClass(const OLECHAR* name) {
  ComPtr<ISchematicElementClass> found;
  ComPtr<ISchematicElementClassContainer> container;
  if (dataset_ && SUCCEEDED(QueryInterfaceAs(dataset_.Get(), &container)) && container) {
    container->GetSchematicElementClass(BString(name).Get(), found.Put());
  }
  return found;
}

}  // namespace orvo::fuzz
