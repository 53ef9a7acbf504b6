/*
 * Writes one small dataset into an in-memory workspace and opens it by name for each fuzz input.
 * PrepareProcess has to run first: it creates the class tables and leaves the workspace in a
 * function-local static, where every FreshDataset looks for it. The constructor then opens, loads
 * and switches the dataset to design mode, and a failure at any point leaves a null dataset rather
 * than an error code.
 */
#include "fuzz/support/fresh_dataset.h"

#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "helpers/schema.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/element_types.h"
#include "module/library_module.h"
#include "storage/interfaces.h"
#include "storage/storage_workspace.h"
#include "support/dataset/dataset_object.h"

namespace orvo::fuzz {
namespace {

constexpr const OLECHAR* kDatasetName = u"Network";

struct StoredClass {
  const OLECHAR* name;
  LONG elementType;  // 0: a template
  LONG geometryType;
};
// Stations must stay ahead of Substations, because WriteClasses walks this table in order and
// needs the parent class before it links the child.
constexpr StoredClass kClasses[] = {
    {u"Overview", 0, 0},
    {u"Detail", 0, 0},
    {u"Stations", orvoSchematicNodeType, orvoGeometryPoint},
    {u"Substations", orvoSchematicNodeType, orvoGeometryPoint},
    {u"Lines", orvoSchematicLinkType, orvoGeometryPolyline},
};

// Builds a field set with the shape as its one field; `fields` is filled only when each step
// before it succeeded.
HRESULT ShapeFields(LONG geometryType, ComPtr<IFields>* fields) {
  ComPtr<IFieldsEdit> set;
  ComPtr<IField> shape;
  HRESULT hr = QvCreateInstance(CLSID_Fields, &set, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = BuildShapeField(geometryType, nullptr, nullptr, shape.Put());
  if (SUCCEEDED(hr)) hr = set->AddField(shape.Get());
  return FAILED(hr) ? hr : set.As(fields);
}

HRESULT WriteClasses(ISchematicDBDataset* storage) {
  ComPtr<IStoredElementClass> parent;
  for (const StoredClass& stored : kClasses) {
    BString name(stored.name);
    HRESULT hr = S_OK;
    if (stored.elementType == 0) {
      ComPtr<IStoredDiagramTable> table;
      hr = storage->CreateDiagramClassTable(name.Get(), nullptr, nullptr, nullptr, nullptr,
                                            table.Put());
    } else {
      ComPtr<IFields> fields;
      ComPtr<IStoredElementClass> elementClass;
      hr = ShapeFields(stored.geometryType, &fields);
      if (SUCCEEDED(hr)) {
        hr = storage->CreateElementClassTable(name.Get(), stored.elementType, fields.Get(), nullptr,
                                              nullptr, nullptr, elementClass.Put());
      }
      // Remembered across iterations, so that two rows later Substations can take Stations as its
      // parent.
      if (SUCCEEDED(hr) && name.View() == u"Stations") parent = elementClass;
      if (SUCCEEDED(hr) && name.View() == u"Substations")
        hr = elementClass->putref_Parent(parent.Get());
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The host's workspace, kept for the process.
ComPtr<ISchematicWorkspace>& StoredWorkspace() {
  // Null until WriteStoredDataset assigns through the returned reference.
  static ComPtr<ISchematicWorkspace> workspace;
  return workspace;
}

HRESULT WriteStoredDataset() {
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IWorkspace> workspace;
  ComPtr<ISchematicWorkspace> storage;
  ComPtr<ISchematicDataset> dataset;
  ComPtr<ISchematicDatasetImpl> impl;
  ComPtr<ISchematicDBDataset> stored;
  HRESULT hr = QvCreateInstance(CLSID_SqliteWorkspaceFactory, &factory, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = factory->CreateInMemory(workspace.Put());
  if (SUCCEEDED(hr)) hr = storage::GetSchematicWorkspace(workspace.Get(), storage.Put());
  if (SUCCEEDED(hr))
    hr = storage->CreateSchematicDataset(BString(kDatasetName).Get(), dataset.Put());
  if (SUCCEEDED(hr)) hr = QueryInterfaceAs(dataset.Get(), &impl);
  if (SUCCEEDED(hr)) hr = impl->get_DBDataset(stored.Put());
  if (SUCCEEDED(hr)) hr = WriteClasses(stored.Get());
  // Stored only once every class is written, so a setup that fails midway leaves the workspace
  // null and no half-made dataset is ever opened.
  if (SUCCEEDED(hr)) StoredWorkspace() = storage;
  return hr;
}

}  // namespace

void PrepareProcess() {
  AttachLibraryModule();
  WriteStoredDataset();
}

FreshDataset::FreshDataset() {
  // Put in place before the dataset opens and, in the destructor, removed after the dataset is
  // released, so the doubles span its whole use here.
  doubles_.emplace();
  if (!StoredWorkspace()) return;
  HRESULT hr = StoredWorkspace()->OpenSchematicDataset(BString(kDatasetName).Get(), dataset_.Put());
  if (SUCCEEDED(hr)) hr = Object().EnsureLoaded();
  if (SUCCEEDED(hr)) hr = dataset_->put_DesignMode(VARIANT_TRUE);
  // A dataset that opened but did not load or enter design mode is dropped, so a non-null one has
  // passed all three steps.
  if (FAILED(hr)) dataset_.Reset();
}

FreshDataset::~FreshDataset() {
  dataset_.Reset();
  doubles_.reset();
}

SchematicDataset& FreshDataset::Object() {
  // Hands on the pointer without checking it, so a caller makes sure the dataset opened first.
  return testing::DatasetObject(dataset_.Get());
}

// The lookup's result code is not passed on; callers test the returned pointer, which is also null
// when no dataset is open.
ComPtr<ISchematicElementClass> FreshDataset::ElementClass(const OLECHAR* name) {
  ComPtr<ISchematicElementClass> found;
  ComPtr<ISchematicElementClassContainer> container;
  if (dataset_ && SUCCEEDED(QueryInterfaceAs(dataset_.Get(), &container)) && container) {
    container->GetSchematicElementClass(BString(name).Get(), found.Put());
  }
  return found;
}

}  // namespace orvo::fuzz
