// The diagram templates of the dataset "Network" and the element classes each
// holds. On the first run the storage side writes a template with two element
// classes into the file, as a host's schema tools would; every run then lists
// what the library loads from those rows.
#include "com/class_table.h"
#include "com/com_ptr.h"
#include "components/template_component_interfaces.h"
#include "console.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/uid.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/element_types.h"
#include "interfaces/schematic_dataset.h"
#include "jobs.h"
#include "network_dataset.h"
#include "storage/interfaces.h"

namespace host {
namespace {

constexpr const char16_t* kTemplateName = u"NetworkMap";

struct StoredClass {
  const char16_t* name;
  LONG elementType;
  LONG geometryType;
};
constexpr StoredClass kStoredClasses[] = {
    {u"Stations", orvoSchematicNodeType, orvoGeometryPoint},
    {u"Lines", orvoSchematicLinkType, orvoGeometryPolyline},
};

// The fields of a new element table: its shape field alone.
HRESULT ShapeFields(LONG geometryType, ComPtr<IFields>* fields) {
  ComPtr<IFieldsEdit> set;
  ComPtr<IFieldEdit> shape;
  ComPtr<IGeometryDefEdit> definition;
  HRESULT hr = QvCreateInstance(CLSID_Fields, &set, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_Field, &shape, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_GeometryDef, &definition, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  BString name(u"SHAPE");
  shape->put_Name(name.Get());
  shape->put_Type(kFieldGeometry);
  definition->put_GeometryType(geometryType);
  shape->putref_GeometryDef(definition.As<IGeometryDef>().Get());
  hr = set->AddField(shape.As<IField>().Get());
  if (FAILED(hr)) return hr;
  return set.As(fields);
}

bool HasStoredTemplates(ISchematicDBDataset* storage) {
  ComPtr<ISchematicDBDiagramClassContainer> tables =
      ComPtr<ISchematicDBDataset>(storage).As<ISchematicDBDiagramClassContainer>();
  ComPtr<IEnumStoredDiagramTable> all;
  LONG count = 0;
  return tables && SUCCEEDED(tables->get_StoredDiagramTables(all.Put())) && all &&
         SUCCEEDED(all->get_Count(&count)) && count > 0;
}

// The template's row and tables, its element classes' rows and tables, and the
// class entries between them.
HRESULT WriteTemplate(ISchematicDBDataset* storage) {
  ComPtr<IStoredDiagramTable> table;
  BString name(kTemplateName);
  HRESULT hr =
      storage->CreateDiagramClassTable(name.Get(), nullptr, nullptr, nullptr, nullptr, table.Put());
  ComPtr<IUID> builder;
  if (SUCCEEDED(hr)) hr = host::geodatabase::MakeUid(CLSID_StandardDiagramBuilder, &builder);
  if (SUCCEEDED(hr)) hr = table->PutBuilder(builder.Get(), nullptr);
  if (!Tell(hr, "the storage side wrote the template " + Utf8(kTemplateName),
            "write the template " + Utf8(kTemplateName))) {
    return hr;
  }
  for (const StoredClass& stored : kStoredClasses) {
    ComPtr<IStoredElementClass> elementClass;
    ComPtr<IFields> fields;
    BString className(stored.name);
    hr = ShapeFields(stored.geometryType, &fields);
    if (SUCCEEDED(hr)) {
      hr = storage->CreateElementClassTable(className.Get(), stored.elementType, fields.Get(),
                                            nullptr, nullptr, nullptr, elementClass.Put());
    }
    if (SUCCEEDED(hr)) hr = table->Associate(elementClass.Get());
    if (!Tell(hr, "the storage side wrote the element class " + Utf8(stored.name),
              "write the element class " + Utf8(stored.name))) {
      return hr;
    }
  }
  return S_OK;
}

std::string ElementClassesOf(ISchematicDataset* dataset, ISchematicDiagramClass* diagramClass) {
  ComPtr<ISchematicDiagramClassEntryContainer> container =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicDiagramClassEntryContainer>();
  ComPtr<IEnumSchematicDiagramClassEntry> entries;
  const HRESULT hr = container
                         ? container->get_SchematicDiagramClassEntries(diagramClass, entries.Put())
                         : E_NOINTERFACE;
  if (FAILED(hr)) return "its element classes cannot be listed: " + FailureText(hr);
  static constexpr const char* kKinds[] = {"?",       "node",         "link",
                                           "drawing", "node on link", "sublink"};
  std::string listed;
  ComPtr<ISchematicDiagramClassEntry> entry;
  while (entries && entries->Next(entry.Put()) == S_OK && entry) {
    ComPtr<ISchematicElementClass> elementClass;
    entry->get_SchematicElementClass(elementClass.Put());
    if (!elementClass) continue;
    BString name;
    LONG elementType = 0;
    elementClass->get_Name(name.Put());
    elementClass->get_ElementType(&elementType);
    listed += (listed.empty() ? "" : ", ") + Utf8(name.View()) + " (" +
              kKinds[elementType >= 1 && elementType <= 5 ? elementType : 0] + ")";
  }
  return listed.empty() ? "it holds no element class" : "it holds " + listed;
}

}  // namespace

bool ShowTemplates(const std::string& workFolder) {
  Section("diagram templates");
  ComPtr<ISchematicDataset> dataset;
  if (FAILED(OpenNetworkDataset(workFolder, &dataset))) return false;
  ComPtr<ISchematicDatasetImpl> impl = dataset.As<ISchematicDatasetImpl>();
  ComPtr<ISchematicDBDataset> storage;
  HRESULT hr = impl ? impl->get_DBDataset(storage.Put()) : E_NOINTERFACE;
  if (SUCCEEDED(hr) && !storage) hr = E_FAIL;
  if (FAILED(hr)) {
    Line("could not reach the dataset's storage object: " + FailureText(hr));
    return false;
  }
  // Written before the registries load, so that the library reads them back.
  if (!HasStoredTemplates(storage.Get()) && FAILED(WriteTemplate(storage.Get()))) return false;
  ComPtr<IEnumSchematicDiagramClass> templates;
  hr = dataset.As<ISchematicDiagramClassContainer>()->get_SchematicDiagramClasses(templates.Put());
  if (SUCCEEDED(hr) && !templates) hr = E_FAIL;
  if (FAILED(hr)) {
    Line("could not list the dataset's templates: " + FailureText(hr));
    return false;
  }
  ComPtr<ISchematicDiagramClass> diagramClass;
  while (templates->Next(diagramClass.Put()) == S_OK && diagramClass) {
    BString name;
    diagramClass->get_Name(name.Put());
    ComPtr<ISchematicObjectClassImpl> stored = diagramClass.As<ISchematicObjectClassImpl>();
    LONG id = -2;
    if (stored) stored->get_ID(&id);
    ComPtr<ISchematicBuilder> builder;
    diagramClass->get_SchematicBuilder(builder.Put());
    Line("template " + Utf8(name.View()) + ", stored with ID " + std::to_string(id) + ", " +
         (builder ? "with" : "without") + " a builder; " +
         ElementClassesOf(dataset.Get(), diagramClass.Get()));
  }
  return true;
}

}  // namespace host
