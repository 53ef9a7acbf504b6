#include "transit_diagram.h"

#include <utility>

#include "com/safearray.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/uid.h"
#include "interfaces/attributes.h"
#include "interfaces/class_ids.h"
#include "interfaces/dataset_containers.h"
#include "storage/ids.h"
#include "storage/interfaces.h"
#include "storage/storage_workspace.h"

namespace host::transit_diagram {
namespace {

// One element class: its query on the network file and its field attributes,
// each evaluated at every load (evaluation mode 2).
struct ClassDefinition {
  const char16_t* name;
  LONG elementType;
  const char16_t* sql;
  std::pair<const char16_t*, const char16_t*> attributes[2];  // attribute, field
};

const ClassDefinition kClasses[] = {
    {kStationClassName, 1, u"SELECT NAME, LON, LAT FROM stations",
     {{u"InitialXPosition", u"LON"}, {u"InitialYPosition", u"LAT"}}},
    {kLineClassName, 2, u"SELECT NAME, FROM_STATION, TO_STATION FROM lines",
     {{u"OriginNode", u"FROM_STATION"}, {u"ExtremityNode", u"TO_STATION"}}},
};

// A VT_ARRAY | VT_BSTR of one text.
HRESULT OneText(const char16_t* text, Variant* value) {
  SAFEARRAYBOUND bound{1, 0};
  SAFEARRAY* array = SafeArrayCreate(VT_BSTR, 1, &bound);
  if (!array) return E_OUTOFMEMORY;
  LONG index = 0;
  BString item(text);
  HRESULT hr = SafeArrayPutElement(array, &index, item.Get());
  if (FAILED(hr)) {
    SafeArrayDestroy(array);
    return hr;
  }
  VARIANT made;
  VariantInit(&made);
  made.vt = VT_ARRAY | VT_BSTR;
  made.parray = array;
  value->Attach(&made);
  return S_OK;
}

HRESULT AddFieldAttribute(ISchematicObjectClass* objectClass, const char16_t* name,
                          const char16_t* field) {
  ComPtr<IUID> kind;
  HRESULT hr = geodatabase::MakeUid(CLSID_SchematicAttributeField, &kind);
  ComPtr<ISchematicAttribute> attribute;
  if (SUCCEEDED(hr)) {
    hr = objectClass->CreateSchematicAttribute(BString(name).Get(), kind.Get(), attribute.Put());
  }
  Variant names;
  if (SUCCEEDED(hr)) hr = OneText(field, &names);
  ComPtr<ISchematicAttributeField> fieldKind = attribute.As<ISchematicAttributeField>();
  if (SUCCEEDED(hr) && !fieldKind) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = fieldKind->put_FieldNames(names.Get());
  ComPtr<ISchematicAttributeManagement> modes = attribute.As<ISchematicAttributeManagement>();
  if (SUCCEEDED(hr) && !modes) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = modes->put_EvaluationMode(AttributeEvaluationOnAllEvents);
  return hr;
}

HRESULT MakeClass(ISchematicDataset* dataset, ISchematicDiagramClass* diagramClass,
                  ISchematicDataSource* dataSource, const ClassDefinition& definition,
                  ComPtr<ISchematicElementClass>* made) {
  HRESULT hr = dataset->CreateSchematicElementClass(BString(definition.name).Get(),
                                                    definition.elementType, made->Put());
  ComPtr<ISchematicObjectClass> query = made->As<ISchematicObjectClass>();
  if (SUCCEEDED(hr) && !query) hr = E_NOINTERFACE;
  Variant fieldIds;
  if (SUCCEEDED(hr)) hr = OneText(u"NAME", &fieldIds);
  if (SUCCEEDED(hr)) hr = query->put_QuerySQLRequest(BString(definition.sql).Get());
  if (SUCCEEDED(hr)) hr = query->put_QueryFieldIds(fieldIds.Get());
  if (SUCCEEDED(hr)) hr = query->putref_QueryDataSource(dataSource);
  if (SUCCEEDED(hr)) hr = query->put_QueryEvaluationMode(2);
  for (const auto& [attribute, field] : definition.attributes) {
    if (SUCCEEDED(hr)) hr = AddFieldAttribute(query.Get(), attribute, field);
  }
  if (SUCCEEDED(hr)) hr = diagramClass->AssociateSchematicElementClass(made->Get());
  return hr;
}

// The template with its classes, saved into the dataset's tables.
HRESULT MakeTemplate(ISchematicDataset* dataset, ComPtr<ISchematicDiagramClass>* diagramClass) {
  ComPtr<ISchematicDataSource> dataSource;
  ComPtr<ISchematicDataSourceContainer> dataSources =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicDataSourceContainer>();
  HRESULT hr = dataSources ? dataSources->GetSchematicDataSource(BString(u"CURRENTDS").Get(),
                                                                 dataSource.Put())
                           : E_NOINTERFACE;
  if (SUCCEEDED(hr) && !dataSource) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = dataset->put_DesignMode(VARIANT_TRUE);
  if (SUCCEEDED(hr)) {
    hr = dataset->CreateSchematicDiagramClass(BString(kTemplateName).Get(), diagramClass->Put());
  }
  ComPtr<ISchematicElementClass> stations;
  for (const ClassDefinition& definition : kClasses) {
    ComPtr<ISchematicElementClass> made;
    if (SUCCEEDED(hr)) {
      hr = MakeClass(dataset, diagramClass->Get(), dataSource.Get(), definition, &made);
    }
    if (definition.elementType == 1) stations = made;
  }
  // Lines find their end nodes among the stations.
  if (SUCCEEDED(hr)) hr = (*diagramClass)->putref_DefaultSchematicNodeClass(stations.Get());
  if (SUCCEEDED(hr)) hr = dataset->SaveSchema(0, VARIANT_FALSE);
  dataset->put_DesignMode(VARIANT_FALSE);
  return hr;
}

HRESULT EnsureStoredDiagram(ISchematicDiagramClass* diagramClass, const char16_t* diagramName) {
  ComPtr<ISchematicDiagramClassImpl> impl =
      ComPtr<ISchematicDiagramClass>(diagramClass).As<ISchematicDiagramClassImpl>();
  ComPtr<IStoredDiagramTable> table;
  HRESULT hr = impl ? impl->get_StoredDiagramTable(table.Put()) : E_NOINTERFACE;
  if (SUCCEEDED(hr) && !table) hr = E_FAIL;
  if (FAILED(hr)) return hr;
  BString name(diagramName);
  ComPtr<IUnknown> found;
  hr = table->GetStoredDiagramByName(name.Get(), nullptr, found.Put());
  if (FAILED(hr) || found) return hr;
  ComPtr<IStoredDiagramCreation> creation = table.As<IStoredDiagramCreation>();
  if (!creation) return E_NOINTERFACE;
  ComPtr<IStoredDiagram> created;
  return creation->CreateStoredDiagram(name.Get(), created.Put());
}

}  // namespace

HRESULT PrepareTransitDataset(IWorkspace* network, const char16_t* diagramName,
                              ComPtr<ISchematicDataset>* dataset,
                              ComPtr<ISchematicDiagramClass>* diagramClass, bool* created) {
  *created = false;
  ComPtr<ISchematicWorkspace> schematic;
  HRESULT hr = storage::GetSchematicWorkspace(network, schematic.Put());
  if (FAILED(hr)) return hr;
  BString name(kDatasetName);
  hr = schematic->OpenSchematicDataset(name.Get(), dataset->Put());
  if (hr == SCHSTG_E_DATASET_NOT_FOUND) {
    hr = schematic->CreateSchematicDataset(name.Get(), dataset->Put());
  }
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicDiagramClassContainer> templates =
      dataset->As<ISchematicDiagramClassContainer>();
  if (!templates) return E_NOINTERFACE;
  templates->GetSchematicDiagramClass(BString(kTemplateName).Get(), diagramClass->Put());
  if (!*diagramClass) {
    hr = MakeTemplate(dataset->Get(), diagramClass);
    if (FAILED(hr)) return hr;
    *created = true;
  }
  return EnsureStoredDiagram(diagramClass->Get(), diagramName);
}

HRESULT OpenTransitDiagram(ISchematicDiagramClass* diagramClass, const char16_t* diagramName,
                           ComPtr<IMireloDiagram>* diagram) {
  ComPtr<ISchematicDiagramClassImpl> impl =
      ComPtr<ISchematicDiagramClass>(diagramClass).As<ISchematicDiagramClassImpl>();
  if (!impl) return E_NOINTERFACE;
  return impl->GetMireloDiagram(BString(diagramName).Get(), 1, diagram->Put());
}

}  // namespace host::transit_diagram
