// The import of a feature class of a second SQLite file, roads.db of the work
// folder, into the template "NetworkMap": the first run makes the file with a
// feature class of roads, imports it (an element class "Roads" and a data
// source on the file), gives the class two attributes and saves the schema;
// every run then shows the class,
// its attributes with their parameters and values, its data source, the
// unused data sources and whether the new data source is used by stored rows.
#include <filesystem>
#include <string>

#include "com/com_ptr.h"
#include "console.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geometry/interfaces.h"
#include "interfaces/dataset.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/attributes.h"
#include "interfaces/class_ids.h"
#include "interfaces/dataset_design.h"
#include "interfaces/object_classes.h"
#include "attribute_listing.h"
#include "jobs.h"
#include "network_dataset.h"
#include "transit_diagram.h"

namespace host {
namespace {

constexpr const char16_t* kTemplateName = u"NetworkMap";
constexpr const char16_t* kClassName = u"Roads";
constexpr const char* kSourceFile = "roads.db";

HRESULT AddField(IFieldsEdit* fields, const char16_t* name, FieldType type, LONG geometry = 0) {
  ComPtr<IFieldEdit> field;
  HRESULT hr = QvCreateInstance(CLSID_Field, &field);
  BString text(name);
  if (SUCCEEDED(hr)) hr = field->put_Name(text.Get());
  if (SUCCEEDED(hr)) hr = field->put_Type(type);
  // The geometry argument counts only for a geometry field, whose definition has to be filled in
  // and attached before the field joins the set.
  if (SUCCEEDED(hr) && type == kFieldGeometry) {
    ComPtr<IGeometryDefEdit> definition;
    hr = QvCreateInstance(CLSID_GeometryDef, &definition);
    if (SUCCEEDED(hr)) hr = definition->put_GeometryType(geometry);
    if (SUCCEEDED(hr)) hr = field->putref_GeometryDef(definition.As<IGeometryDef>().Get());
  }
  if (SUCCEEDED(hr)) hr = fields->AddField(field.As<IField>().Get());
  return hr;
}

// The feature class of roads of the source file, made when it is not there.
HRESULT OpenRoads(const std::string& workFolder, ComPtr<IFeatureClass>* roads) {
  ComPtr<IWorkspace> workspace;
  HRESULT hr =
      OpenWorkspaceFile((std::filesystem::path(workFolder) / kSourceFile).string(), &workspace);
  ComPtr<IFeatureWorkspace> features = workspace.As<IFeatureWorkspace>();
  if (SUCCEEDED(hr) && !features) hr = E_NOINTERFACE;
  BString name(kClassName), shape(u"SHAPE");
  // The result of the open is kept out of hr: a failure here is taken to mean that the class is
  // not there yet, and the code goes on to create it with hr still successful. If the workspace
  // itself failed, hr skips this call and each step below, and that failure is returned.
  if (SUCCEEDED(hr) && SUCCEEDED(features->OpenFeatureClass(name.Get(), roads->Put()))) {
    return S_OK;
  }
  ComPtr<IFieldsEdit> fields;
  if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_Fields, &fields);
  if (SUCCEEDED(hr)) hr = AddField(fields.Get(), u"ID", kFieldOID);
  if (SUCCEEDED(hr)) hr = AddField(fields.Get(), u"NAME", kFieldString);
  // This field name must match the shape name passed to CreateFeatureClass below. In the same way,
  // the NAME field above is the one the attribute RoadName reads later.
  if (SUCCEEDED(hr)) hr = AddField(fields.Get(), u"SHAPE", kFieldGeometry, kGeometryPolyline);
  if (SUCCEEDED(hr)) {
    hr = features->CreateFeatureClass(name.Get(), fields.As<IFields>().Get(), nullptr, nullptr,
                                      kFeatureSimple, shape.Get(), nullptr, roads->Put());
  }
  return hr;
}

// Finds a named item through one of the dataset's container interfaces. Container and Item are
// both deduced from the method pointer, so a caller passes only the getter. The getter's result is
// dropped: a missing interface, an unknown name and a failed call all come back as a null pointer,
// which callers must check.
template <class Container, class Item>
ComPtr<Item> Lookup(ISchematicDataset* dataset, const char16_t* name,
                    HRESULT (Container::*get)(BSTR, Item**)) {
  ComPtr<Item> found;
  ComPtr<Container> container = ComPtr<ISchematicDataset>(dataset).As<Container>();
  BString text(name);
  if (container) (container.Get()->*get)(text.Get(), found.Put());
  return found;
}

// Attributes given to the imported class, which the later runs load back: the
// road's name from its source row and a constant.
HRESULT AddRoadAttributes(ISchematicDataset* dataset) {
  ComPtr<ISchematicElementClass> roads =
      Lookup(dataset, kClassName, &ISchematicElementClassContainer::GetSchematicElementClass);
  ComPtr<ISchematicObjectClass> owner = roads.As<ISchematicObjectClass>();
  // Also covers a class that was not found, since Lookup then returns null.
  if (!owner) return E_FAIL;
  // Both attributes are created and filled in while design mode is on. The steps after this one
  // run only while hr is successful, so the first failure is the one returned.
  HRESULT hr = dataset->put_DesignMode(VARIANT_TRUE);
  ComPtr<ISchematicAttributeAssociatedField> name;
  if (SUCCEEDED(hr)) {
    hr = transit_diagram::CreateAttribute(owner.Get(), u"RoadName",
                                          CLSID_SchematicAttributeAssociatedField, &name);
  }
  if (SUCCEEDED(hr)) hr = name->put_FieldName(BString(u"NAME").Get());
  ComPtr<ISchematicAttributeConstant> surface;
  if (SUCCEEDED(hr)) {
    hr = transit_diagram::CreateAttribute(owner.Get(), u"Surface",
                                          CLSID_SchematicAttributeConstant, &surface);
  }
  if (SUCCEEDED(hr)) hr = surface->put_ConstantValue(Variant(u"asphalt").Get());
  // Runs after a failure too, so the dataset is not left in design mode. Its own result is ignored
  // to keep hr as the steps above left it.
  dataset->put_DesignMode(VARIANT_FALSE);
  return hr;
}

bool ImportRoads(const std::string& workFolder, ISchematicDataset* dataset) {
  ComPtr<ISchematicDiagramClass> network =
      Lookup(dataset, kTemplateName, &ISchematicDiagramClassContainer::GetSchematicDiagramClass);
  ComPtr<IFeatureClass> roads;
  // Without the template there is nothing to import into, so the source file is not even opened or
  // made.
  HRESULT hr = network ? OpenRoads(workFolder, &roads) : E_FAIL;
  ComPtr<ISchematicDatasetImport> import =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicDatasetImport>();
  if (SUCCEEDED(hr) && !import) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = import->ImportFeatureClass(roads.Get(), network.Get(), VARIANT_FALSE, 1);
  const std::string what =
      "the feature class Roads of " + std::string(kSourceFile) + " into " + Utf8(kTemplateName);
  // The order matters: attributes can be added only once the import has made the class, and the
  // schema is saved last so that it includes them. A failed step stops the chain, so a class
  // without its attributes is not saved here.
  return Tell(hr, "imported " + what, "import " + what) &&
         Tell(AddRoadAttributes(dataset), "gave Roads the attributes RoadName and Surface",
              "give Roads its attributes") &&
         Tell(dataset->SaveSchema(0, VARIANT_FALSE), "saved the schema", "save the schema");
}

// Returns nothing on purpose for the caller: a failed search is told on the console but does not
// make the import step fail.
void ShowUnused(ISchematicDataset* dataset) {
  ComPtr<ISchematicDatasetDesign> design =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicDatasetDesign>();
  ComPtr<IEnumSchematicDataSource> unused;
  const HRESULT hr =
      design ? design->GetUnusedSchematicDataSources(nullptr, unused.Put()) : E_NOINTERFACE;
  // A success may still come without an enumeration, in which case only the heading is printed.
  if (!Tell(hr, "data sources no class and no stored row uses:", "search unused data sources") ||
      !unused) {
    return;
  }
  ComPtr<ISchematicDataSource> next;
  // The test is for S_OK and not SUCCEEDED, because an enumeration ends with S_FALSE, which is
  // also a success code.
  while (unused->Next(next.Put()) == S_OK && next) {
    BString name;
    next->get_Name(name.Put());
    Line("  " + Utf8(name.View()));
  }
}

}  // namespace

bool ShowImport(const std::string& workFolder) {
  Section("import");
  ComPtr<ISchematicDataset> dataset;
  if (FAILED(OpenNetworkDataset(workFolder, &dataset))) return false;
  ComPtr<ISchematicElementClass> roads =
      Lookup(dataset.Get(), kClassName, &ISchematicElementClassContainer::GetSchematicElementClass);
  // Whether the class exists decides between a first and a later run. After an import the class is
  // looked up again, so both ways reach the lines below with roads set, or the step returns false.
  if (roads) {
    Line("loaded element class Roads back from its row");
  } else if (!ImportRoads(workFolder, dataset.Get()) ||
             !(roads = Lookup(dataset.Get(), kClassName,
                              &ISchematicElementClassContainer::GetSchematicElementClass))) {
    return false;
  }
  // The results of the getters below are not checked. A value that was not written keeps its start
  // value, so -2 in the printed line means that no ID was read.
  LONG type = 0, objectClassId = -2;
  roads->get_ElementType(&type);
  roads->get_AssociatedObjectClassID(&objectClassId);
  ComPtr<ISchematicDataSource> source;
  roads->get_AssociatedDataSource(source.Put());
  BString sourceName;
  LONG sourceId = -2;
  // A class without a data source is still listed, with an empty source name and the ID -2.
  if (source) {
    source->get_Name(sourceName.Put());
    source->get_ID(&sourceId);
  }
  Line("element class Roads: element type " + std::to_string(type) + ", object class " +
       std::to_string(objectClassId) + " of data source " + Utf8(sourceName.View()) + " (ID " +
       std::to_string(sourceId) + ")");
  ShowAttributes(roads.Get());
  ShowUnused(dataset.Get());
  ComPtr<ISchematicDataSourceDesign> design = source.As<ISchematicDataSourceDesign>();
  VARIANT_BOOL used = VARIANT_FALSE;
  // From here on only this question decides the step's result; the listings above do not change
  // it.
  const HRESULT hr = design ? design->IsUsed(&used) : E_NOINTERFACE;
  return Tell(hr,
              "data source " + Utf8(sourceName.View()) + (used ? " is" : " is not") +
                  " used by stored rows",
              "ask whether the data source is used");
}

}  // namespace host
