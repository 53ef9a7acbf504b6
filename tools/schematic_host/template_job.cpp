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
#include "host/carto/interfaces.h"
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

// One element class to store; its name also becomes the name of a sublayer, and its geometry type
// goes into the shape field of its table.
struct StoredClass {
  const char16_t* name;
  LONG elementType;
  LONG geometryType;
};
// WriteLayerTemplate and WriteTemplate both walk this table, so a row added here gives a sublayer
// as well as an element class.
constexpr StoredClass kStoredClasses[] = {
    {u"Stations", orvoSchematicNodeType, orvoGeometryPoint},
    {u"Lines", orvoSchematicLinkType, orvoGeometryPolyline},
};

// The fields of a new element table: its shape field alone.
HRESULT ShapeFields(LONG geometryType, ComPtr<IFields>* fields) {
  ComPtr<IFieldsEdit> set;
  ComPtr<IFieldEdit> shape;
  ComPtr<IGeometryDefEdit> definition;
  // Each creation runs only while hr is still a success, so the one check below covers all three,
  // and the setters are reached only once the three objects are made.
  HRESULT hr = QvCreateInstance(CLSID_Fields, &set, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_Field, &shape, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_GeometryDef, &definition, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  BString name(u"SHAPE");
  shape->put_Name(name.Get());
  shape->put_Type(kFieldGeometry);
  definition->put_GeometryType(geometryType);
  // The definition has its geometry type before the field takes it, so the result does not hang on
  // whether the field keeps a reference or a copy.
  shape->putref_GeometryDef(definition.As<IGeometryDef>().Get());
  hr = set->AddField(shape.As<IField>().Get());
  if (FAILED(hr)) return hr;
  // The caller's pointer is written here and nowhere earlier, so a failed creation or AddField
  // leaves it as it was.
  return set.As(fields);
}

// Counts the diagram tables in the storage. A missing interface, a failed call and a null
// enumerator all count as none, in which case ShowTemplates goes on to write the template.
bool HasStoredTemplates(ISchematicDBDataset* storage) {
  ComPtr<ISchematicDBDiagramClassContainer> tables =
      ComPtr<ISchematicDBDataset>(storage).As<ISchematicDBDiagramClassContainer>();
  ComPtr<IEnumStoredDiagramTable> all;
  LONG count = 0;
  return tables && SUCCEEDED(tables->get_StoredDiagramTables(all.Put())) && all &&
         SUCCEEDED(all->get_Count(&count)) && count > 0;
}

// A layer template named after the template, with a sublayer per element class.
HRESULT WriteLayerTemplate(IStoredDiagramTable* table) {
  ComPtr<ILayer> layerTemplate;
  HRESULT hr = QvCreateInstance(CLSID_SchematicLayerTemplate, &layerTemplate, CLSCTX_INPROC_SERVER);
  BString name(kTemplateName);
  if (SUCCEEDED(hr)) hr = layerTemplate->put_Name(name.Get());
  ComPtr<IGroupLayer> group = layerTemplate.As<IGroupLayer>();
  // The missing interface is reported only if nothing failed before, so that the first error is
  // the one returned.
  if (SUCCEEDED(hr) && !group) hr = E_NOINTERFACE;
  // After a failure the loop still turns, but each call is skipped, so neither group nor sublayer
  // is used while null.
  for (const StoredClass& stored : kStoredClasses) {
    ComPtr<ILayer> sublayer;
    BString sublayerName(stored.name);
    if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_FeatureLayer, &sublayer, CLSCTX_INPROC_SERVER);
    if (SUCCEEDED(hr)) hr = sublayer->put_Name(sublayerName.Get());
    if (SUCCEEDED(hr)) hr = group->Add(sublayer.Get());
  }
  // The table gets the layer template only once every sublayer is in it; otherwise the first
  // failure goes back.
  return SUCCEEDED(hr) ? table->putref_LayerTemplate(layerTemplate.Get()) : hr;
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
  if (SUCCEEDED(hr)) hr = WriteLayerTemplate(table.Get());
  // hr carries the first failure of the four steps above, so one message answers for the row, its
  // builder and its layer template.
  if (!Tell(hr, "the storage side wrote the template " + Utf8(kTemplateName),
            "write the template " + Utf8(kTemplateName))) {
    return hr;
  }
  // The table exists by now, as Associate needs it. Each round creates one element class table,
  // first Stations as nodes with points, then Lines as links with polylines, and ties it to the
  // template.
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

// "Stations (node, point, in SCH1E_Stations and SCH1A_Stations)".
std::string DescribeElementClass(ISchematicElementClass* elementClass) {
  // Indexed by the element type. Entry 0 answers for a value outside 1 to 5 and for the 0 that
  // elementType starts with, so the lookup below stays within the array.
  static constexpr const char* kKinds[] = {"?",       "node",         "link",
                                           "drawing", "node on link", "sublink"};
  BString name, elements, associations;
  LONG elementType = 0, geometryType = 0;
  elementClass->get_Name(name.Put());
  elementClass->get_ElementType(&elementType);
  elementClass->get_GeometryType(&geometryType);
  const char* geometry = geometryType == orvoGeometryPoint      ? "point"
                         : geometryType == orvoGeometryPolyline ? "polyline"
                         : geometryType == orvoGeometryPolygon  ? "polygon"
                                                                : "no geometry";
  ComPtr<ISchematicElementClassImpl> impl =
      ComPtr<ISchematicElementClass>(elementClass).As<ISchematicElementClassImpl>();
  const HRESULT hr = impl ? impl->get_ElementTableName(elements.Put()) : E_NOINTERFACE;
  if (SUCCEEDED(hr)) impl->get_AssociationTableName(associations.Put());
  const std::string tables = SUCCEEDED(hr) ? "in " + Utf8(elements.View()) + " and " +
                                                 Utf8(associations.View())
                                           : "tables not known: " + FailureText(hr);
  return Utf8(name.View()) + " (" + kKinds[elementType >= 1 && elementType <= 5 ? elementType : 0] +
         ", " + geometry + ", " + tables + ")";
}

// The entries are asked of the dataset, with the diagram class as the argument. Each outcome, a
// failure included, comes back as a clause that fits into the line ShowTemplates prints.
std::string ElementClassesOf(ISchematicDataset* dataset, ISchematicDiagramClass* diagramClass) {
  ComPtr<ISchematicDiagramClassEntryContainer> container =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicDiagramClassEntryContainer>();
  ComPtr<IEnumSchematicDiagramClassEntry> entries;
  const HRESULT hr = container
                         ? container->get_SchematicDiagramClassEntries(diagramClass, entries.Put())
                         : E_NOINTERFACE;
  if (FAILED(hr)) return "its element classes cannot be listed: " + FailureText(hr);
  std::string listed;
  ComPtr<ISchematicDiagramClassEntry> entry;
  // Ends at the first answer other than S_OK, so an error partway still lists what came before it;
  // a null enumerator reads as an empty list.
  while (entries && entries->Next(entry.Put()) == S_OK && entry) {
    ComPtr<ISchematicElementClass> elementClass;
    entry->get_SchematicElementClass(elementClass.Put());
    if (!elementClass) continue;
    listed += (listed.empty() ? "" : ", ") + DescribeElementClass(elementClass.Get());
  }
  return listed.empty() ? "it holds no element class" : "it holds " + listed;
}

// "layer template NetworkMap of 2 sublayers", or "no layer template".
std::string LayerTemplateOf(ISchematicDiagramClass* diagramClass) {
  ComPtr<ISchematicLayer> layerTemplate;
  diagramClass->get_LayerTemplate(layerTemplate.Put());
  ComPtr<ILayer> layer = layerTemplate.As<ILayer>();
  if (!layer) return "no layer template";
  BString name;
  LONG count = 0;
  layer->get_Name(name.Put());
  if (ComPtr<ICompositeLayer> group = layerTemplate.As<ICompositeLayer>()) group->get_Count(&count);
  return "layer template " + Utf8(name.View()) + " of " + std::to_string(count) + " sublayers";
}

// "layout algorithms Standard layout, ...", in the template's order.
std::string AlgorithmsOf(ISchematicDiagramClass* diagramClass) {
  ComPtr<IUnknown> list;
  const HRESULT hr = diagramClass->get_SchematicAlgorithms(list.Put());
  if (FAILED(hr)) return "its layout algorithms cannot be listed: " + FailureText(hr);
  // The list comes back as a bare IUnknown; one that does not offer ILayoutAlgorithmCollection is
  // reported as "no layout algorithm".
  ComPtr<ILayoutAlgorithmCollection> algorithms = list.As<ILayoutAlgorithmCollection>();
  std::string listed;
  ComPtr<ILayoutAlgorithm> algorithm;
  // The collection keeps its own position, which an earlier reader may have left partway, so it is
  // rewound before the walk.
  if (algorithms) algorithms->Reset();
  while (algorithms && algorithms->Next(algorithm.Put()) == S_OK && algorithm) {
    BString name;
    algorithm->get_AlgorithmName(name.Put());
    listed += (listed.empty() ? "" : ", ") + Utf8(name.View());
  }
  return listed.empty() ? "no layout algorithm" : "layout algorithms " + listed;
}

// "2 builder rules".
std::string RuleCountOf(ISchematicDiagramClass* diagramClass) {
  ComPtr<ISchematicBuilderRuleContainer> rules =
      ComPtr<ISchematicDiagramClass>(diagramClass).As<ISchematicBuilderRuleContainer>();
  LONG count = 0;
  // The count is printed only after a successful call, so one that could not be read shows as a
  // failure text and not as "0 builder rules".
  const HRESULT hr = rules ? rules->get_SchematicBuilderRuleCount(&count) : E_NOINTERFACE;
  if (FAILED(hr)) return "its builder rules cannot be read: " + FailureText(hr);
  return std::to_string(count) + (count == 1 ? " builder rule" : " builder rules");
}

}  // namespace

// Returns false when a step before the listing fails: opening the dataset, reaching its storage,
// writing the first template or getting the enumerator. Trouble with a single template only
// changes the words of its line, and the result stays true, as it does when nothing is listed.
bool ShowTemplates(const std::string& workFolder) {
  Section("diagram templates");
  ComPtr<ISchematicDataset> dataset;
  if (FAILED(OpenNetworkDataset(workFolder, &dataset))) return false;
  ComPtr<ISchematicDatasetImpl> impl = dataset.As<ISchematicDatasetImpl>();
  ComPtr<ISchematicDBDataset> storage;
  HRESULT hr = impl ? impl->get_DBDataset(storage.Put()) : E_NOINTERFACE;
  // A success without an object becomes E_FAIL, so the check below catches both cases and storage
  // is not null from there on.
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
    // The -2 is what the line shows when the template does not offer the interface that tells its
    // ID.
    LONG id = -2;
    if (stored) stored->get_ID(&id);
    ComPtr<ISchematicBuilder> builder;
    diagramClass->get_SchematicBuilder(builder.Put());
    Line("template " + Utf8(name.View()) + ", stored with ID " + std::to_string(id) + ", " +
         (builder ? "with" : "without") + " a builder and " + LayerTemplateOf(diagramClass.Get()) +
         "; " + ElementClassesOf(dataset.Get(), diagramClass.Get()) + "; " +
         AlgorithmsOf(diagramClass.Get()) + "; " + RuleCountOf(diagramClass.Get()));
  }
  return true;
}

}  // namespace host
