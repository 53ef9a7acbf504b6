#include "support/operations/query_network.h"

#include <utility>

#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/sql_interfaces.h"
#include "host/geodatabase/uid.h"
#include "interfaces/attributes.h"
#include "interfaces/class_ids.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/object_classes.h"
#include "operations/name_list.h"
#include "storage/interfaces.h"

namespace orvo::testing {
namespace {

struct FieldAttribute {
  const char16_t* name;
  const char16_t* field;
};

struct QueryClass {
  const char16_t* name;
  LONG elementType;
  const char16_t* sql;
  FieldAttribute attributes[2];
};

constexpr QueryClass kClasses[] = {
    {u"Stations", 1, u"SELECT NAME, X, Y FROM stations",
     {{u"InitialXPosition", u"X"}, {u"InitialYPosition", u"Y"}}},
    {u"Lines", 2, u"SELECT NAME, FROM_STATION, TO_STATION FROM lines",
     {{u"OriginNode", u"FROM_STATION"}, {u"ExtremityNode", u"TO_STATION"}}},
};

HRESULT OneName(const char16_t* name, Variant* value) {
  return NameListToVariant(NameList{BString(name)}, value->Put());
}

HRESULT AddFieldAttribute(ISchematicObjectClass* objectClass, const FieldAttribute& made) {
  ComPtr<IUID> uid;
  HRESULT hr = host::geodatabase::MakeUid(CLSID_SchematicAttributeField, &uid);
  ComPtr<ISchematicAttribute> attribute;
  if (SUCCEEDED(hr)) {
    hr = objectClass->CreateSchematicAttribute(BString(made.name).Get(), uid.Get(),
                                               attribute.Put());
  }
  ComPtr<ISchematicAttributeField> field = attribute.As<ISchematicAttributeField>();
  ComPtr<ISchematicAttributeManagement> modes = attribute.As<ISchematicAttributeManagement>();
  if (SUCCEEDED(hr) && (!field || !modes)) hr = E_NOINTERFACE;
  Variant fields;
  if (SUCCEEDED(hr)) hr = OneName(made.field, &fields);
  if (SUCCEEDED(hr)) hr = field->put_FieldNames(fields.Get());
  if (SUCCEEDED(hr)) hr = modes->put_StorageMode(AttributeStorageNone);
  if (SUCCEEDED(hr)) hr = modes->put_EvaluationMode(AttributeEvaluationOnAllEvents);
  return hr;
}

HRESULT MakeClass(ISchematicDataset* dataset, ISchematicDataSource* source,
                  const QueryClass& made, ComPtr<ISchematicElementClass>* elementClass) {
  HRESULT hr = dataset->CreateSchematicElementClass(BString(made.name).Get(), made.elementType,
                                                    elementClass->Put());
  ComPtr<ISchematicObjectClass> query = elementClass->As<ISchematicObjectClass>();
  if (SUCCEEDED(hr) && !query) hr = E_NOINTERFACE;
  Variant ids;
  if (SUCCEEDED(hr)) hr = OneName(u"NAME", &ids);
  if (SUCCEEDED(hr)) hr = query->put_QuerySQLRequest(BString(made.sql).Get());
  if (SUCCEEDED(hr)) hr = query->put_QueryFieldIds(ids.Get());
  if (SUCCEEDED(hr)) hr = query->putref_QueryDataSource(source);
  if (SUCCEEDED(hr)) hr = query->put_QueryEvaluationMode(2);
  for (const FieldAttribute& attribute : made.attributes) {
    if (SUCCEEDED(hr)) hr = AddFieldAttribute(query.Get(), attribute);
  }
  return hr;
}

HRESULT MakeStoredDiagram(ISchematicDiagramClass* network) {
  ComPtr<IStoredDiagramTable> table;
  ComPtr<ISchematicDiagramClassImpl> impl =
      ComPtr<ISchematicDiagramClass>(network).As<ISchematicDiagramClassImpl>();
  HRESULT hr = impl ? impl->get_StoredDiagramTable(table.Put()) : E_NOINTERFACE;
  ComPtr<IStoredDiagramCreation> creation = table.As<IStoredDiagramCreation>();
  if (SUCCEEDED(hr) && !creation) hr = E_NOINTERFACE;
  ComPtr<IStoredDiagram> stored;
  if (SUCCEEDED(hr)) hr = creation->CreateStoredDiagram(BString(kNetworkDiagram).Get(), stored.Put());
  return hr;
}

}  // namespace

HRESULT CreateNetworkTables(IWorkspace* workspace) {
  ComPtr<IWorkspaceSql> sql = ComPtr<IWorkspace>(workspace).As<IWorkspaceSql>();
  if (!sql) return E_NOINTERFACE;
  VARIANT none;
  VariantInit(&none);
  LONG changes = 0;
  HRESULT hr = sql->Execute(BString(u"CREATE TABLE stations (NAME TEXT, X REAL, Y REAL)").Get(),
                            none, &changes);
  if (SUCCEEDED(hr)) {
    hr = sql->Execute(
        BString(u"CREATE TABLE lines (NAME TEXT, FROM_STATION TEXT, TO_STATION TEXT)").Get(), none,
        &changes);
  }
  return hr;
}

HRESULT MakeNetworkTemplate(ISchematicDataset* dataset) {
  ComPtr<ISchematicDataSourceContainer> sources =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicDataSourceContainer>();
  ComPtr<ISchematicDataSource> source;
  HRESULT hr = sources ? sources->GetSchematicDataSource(BString(u"CURRENTDS").Get(), source.Put())
                       : E_NOINTERFACE;
  if (SUCCEEDED(hr) && !source) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = dataset->put_DesignMode(VARIANT_TRUE);
  ComPtr<ISchematicDiagramClass> network;
  if (SUCCEEDED(hr)) {
    hr = dataset->CreateSchematicDiagramClass(BString(kNetworkTemplate).Get(), network.Put());
  }
  ComPtr<ISchematicElementClass> stations;
  for (const QueryClass& made : kClasses) {
    ComPtr<ISchematicElementClass> elementClass;
    if (SUCCEEDED(hr)) hr = MakeClass(dataset, source.Get(), made, &elementClass);
    if (SUCCEEDED(hr)) hr = network->AssociateSchematicElementClass(elementClass.Get());
    if (made.elementType == 1) stations = elementClass;
  }
  // The lines find their ends among the stations.
  if (SUCCEEDED(hr)) hr = network->putref_DefaultSchematicNodeClass(stations.Get());
  if (SUCCEEDED(hr)) hr = dataset->SaveSchema(0, VARIANT_FALSE);
  dataset->put_DesignMode(VARIANT_FALSE);
  if (SUCCEEDED(hr)) hr = MakeStoredDiagram(network.Get());
  return hr;
}

}  // namespace orvo::testing
