/*
 * Builds a schematic dataset inside a network's own workspace and opens diagrams from it.
 * PrepareTransitDataset opens or creates the dataset, has MakeTemplate build the template when it
 * is missing, and finishes with EnsureStoredDiagram; OpenTransitDiagram then loads a diagram by
 * name. MakeTemplate runs MakeClass over the kClasses table, which turns each row into a query,
 * its attributes and an association with the template. The helpers share one pattern: an HRESULT
 * is carried along, later steps are skipped once it fails, and the first failure is returned.
 */
#include "transit_diagram.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "com/safearray.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geodatabase/uid.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "host/geometry/interfaces.h"
#include "interfaces/attributes.h"
#include "interfaces/class_ids.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/dataset_context.h"
#include "interfaces/enumerators.h"
#include "query_template.h"
#include "storage/ids.h"
#include "storage/interfaces.h"
#include "storage/storage_workspace.h"

namespace host::transit_diagram {
namespace {

// One element class: its query on the network file and its field attributes,
// each evaluated at every load (evaluation mode 2). A class whose elements
// name their source rows has its query give DATASOURCEID (0: the dataset's own
// workspace), UCID (the table's object-class ID) and UOID (the row's ID).
struct ClassDefinition {
  const char16_t* name;
  LONG elementType;
  // The bare column list, without SELECT or FROM, because MakeClass may append further columns
  // before it adds the table.
  const char16_t* columns;
  const char16_t* table;
  std::pair<const char16_t*, const char16_t*> attributes[2];  // attribute, field
  // When true, MakeClass adds the three source-row columns, sets the associated data source and
  // gives the class the station attributes.
  bool namesSourceRows;
};

// Element type 1 is the node class and 2 the link class; MakeClass and MakeTemplate test for these
// numbers. The fields paired with the attributes must appear in the same row's column list.
const ClassDefinition kClasses[] = {
    {kStationClassName, 1, u"NAME, LON, LAT", u"stations",
     {{u"InitialXPosition", u"LON"}, {u"InitialYPosition", u"LAT"}}, true},
    {kLineClassName, 2, u"NAME, FROM_STATION, TO_STATION", u"lines",
     {{u"OriginNode", u"FROM_STATION"}, {u"ExtremityNode", u"TO_STATION"}}, false},
};

// A VT_ARRAY | VT_BSTR of the texts.
HRESULT Texts(std::initializer_list<const char16_t*> texts, Variant* value) {
  std::vector<BString> list;
  for (const char16_t* text : texts) list.emplace_back(text);
  return TextList(list, value);
}

// Neither kept nor computed by a load: evaluated when asked for, so the load
// costs what it did without it.
HRESULT ComputeOnDemand(ISchematicAttribute* attribute) {
  // Both modes are needed: the storage mode keeps the value out of the element tables, and the
  // evaluation mode keeps the load from computing it.
  ComPtr<ISchematicAttributeManagement> modes =
      ComPtr<ISchematicAttribute>(attribute).As<ISchematicAttributeManagement>();
  if (!modes) return E_NOINTERFACE;
  HRESULT hr = modes->put_StorageMode(AttributeStorageNone);
  if (SUCCEEDED(hr)) hr = modes->put_EvaluationMode(AttributeEvaluationOnDemand);
  return hr;
}

// Makes an attribute that copies one column of the class query's row. It is evaluated on all
// events, unlike those passed to ComputeOnDemand, since a load needs positions and line ends to
// build the elements. The storage mode is left as the new attribute has it.
HRESULT AddFieldAttribute(ISchematicObjectClass* objectClass, const char16_t* name,
                          const char16_t* field) {
  ComPtr<ISchematicAttribute> attribute;
  HRESULT hr = CreateAttribute(objectClass, name, CLSID_SchematicAttributeField, &attribute);
  Variant names;
  if (SUCCEEDED(hr)) hr = Texts({field}, &names);
  // The interface is asked for even after a failure above; the hr tests keep a null pointer from
  // being used.
  ComPtr<ISchematicAttributeField> fieldKind = attribute.As<ISchematicAttributeField>();
  if (SUCCEEDED(hr) && !fieldKind) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = fieldKind->put_FieldNames(names.Get());
  ComPtr<ISchematicAttributeManagement> modes = attribute.As<ISchematicAttributeManagement>();
  if (SUCCEEDED(hr) && !modes) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = modes->put_EvaluationMode(AttributeEvaluationOnAllEvents);
  return hr;
}

// Query parameters that each take the element's name, quoted.
HRESULT ElementNameParameters(int count, ComPtr<IEnumSchematicQueryParameter>* parameters) {
  ComPtr<IEnumSchematicQueryParameterEdit> filling;
  HRESULT hr = QvCreateInstance(CLSID_EnumSchematicQueryParameter, &filling);
  for (int i = 0; SUCCEEDED(hr) && i < count; ++i) {
    ComPtr<ISchematicQueryParameter> parameter;
    hr = QvCreateInstance(CLSID_SchematicQueryParameter, &parameter);
    if (SUCCEEDED(hr)) hr = parameter->put_Name(BString(::kContextObjectName).Get());
    if (SUCCEEDED(hr)) hr = parameter->put_QuoteValue(VARIANT_TRUE);
    if (SUCCEEDED(hr)) hr = filling->Add(parameter.Get());
  }
  if (SUCCEEDED(hr)) *parameters = filling.As<IEnumSchematicQueryParameter>();
  return hr;
}

// The attributes a station gives from its source row and its lines, and a
// constant; none is kept or computed by the load.
HRESULT AddStationAttributes(ISchematicObjectClass* stations, ISchematicDataSource* dataSource) {
  // MakeClass sets the associated data source before calling this, because the name attribute
  // reads STOP_NAME from the station's source row rather than from the class query.
  ComPtr<ISchematicAttributeAssociatedField> name;
  HRESULT hr = CreateAttribute(stations, kStationNameAttribute,
                               CLSID_SchematicAttributeAssociatedField, &name);
  if (SUCCEEDED(hr)) hr = name->put_FieldName(BString(u"STOP_NAME").Get());
  if (SUCCEEDED(hr)) hr = ComputeOnDemand(name.Get());

  ComPtr<ISchematicAttributeFormatted> label;
  if (SUCCEEDED(hr)) {
    hr = CreateAttribute(stations, kStationLabelAttribute, CLSID_SchematicAttributeFormatted,
                         &label);
  }
  if (SUCCEEDED(hr)) hr = label->put_FormatString(BString(u"%s (%s)").Get());
  // The station's name people read, then its stop ID (the element's name).
  Variant components;
  // The order follows the two %s of the format: a station whose name is "Central" and whose
  // element name is "A12" is labelled "Central (A12)".
  if (SUCCEEDED(hr)) hr = Texts({kStationNameAttribute, ::kContextObjectName}, &components);
  if (SUCCEEDED(hr)) hr = label->put_AttributeNames(components.Get());
  if (SUCCEEDED(hr)) hr = ComputeOnDemand(label.Get());

  ComPtr<ISchematicAttributeQuery> lines;
  if (SUCCEEDED(hr)) {
    hr = CreateAttribute(stations, kStationLinesAttribute, CLSID_SchematicAttributeQuery, &lines);
  }
  if (SUCCEEDED(hr)) {
    // The OR returns a row once even if both ends match, so a line from a station back to itself
    // counts as one. The alias LINES is the name put_ResultFieldName asks for below, so the two
    // must change together.
    hr = lines->put_QueryText(
        BString(u"SELECT COUNT(*) AS LINES FROM lines WHERE FROM_STATION = ? OR TO_STATION = ?")
            .Get());
  }
  ComPtr<IEnumSchematicQueryParameter> parameters;
  // Two parameters for the two ? marks, both holding the same station's name; it is quoted because
  // the station columns are compared with text.
  if (SUCCEEDED(hr)) hr = ElementNameParameters(2, &parameters);
  if (SUCCEEDED(hr)) hr = lines->putref_QueryParameters(parameters.Get());
  if (SUCCEEDED(hr)) hr = lines->putref_DataSource(dataSource);
  if (SUCCEEDED(hr)) hr = lines->put_ResultFieldName(BString(u"LINES").Get());
  if (SUCCEEDED(hr)) hr = ComputeOnDemand(lines.Get());

  ComPtr<ISchematicAttributeConstant> network;
  if (SUCCEEDED(hr)) {
    hr = CreateAttribute(stations, kStationNetworkAttribute, CLSID_SchematicAttributeConstant,
                         &network);
  }
  if (SUCCEEDED(hr)) hr = network->put_ConstantValue(Variant(kDatasetName).Get());
  if (SUCCEEDED(hr)) hr = ComputeOnDemand(network.Get());
  return hr;
}

// The X of the point of the station's SHAPE, which the query then gives.
HRESULT AddStationX(ISchematicObjectClass* stations) {
  // Works only if the class query selects SHAPE, so MakeClass uses one flag, withX, for both the
  // column and this attribute.
  ComPtr<ISchematicAttributeGeometry> x;
  HRESULT hr = CreateAttribute(stations, kStationXAttribute, CLSID_SchematicAttributeGeometry, &x);
  if (SUCCEEDED(hr)) hr = x->put_GeometryAttributeName(BString(u"SHAPE").Get());
  if (SUCCEEDED(hr)) hr = x->put_CoordinateKind(GeometryCoordinateX);
  if (SUCCEEDED(hr)) hr = ComputeOnDemand(x.Get());
  return hr;
}

// The object-class ID of a table of the network file.
HRESULT ObjectClassIdOf(IWorkspace* network, const char16_t* table, LONG* id) {
  // The ID belongs to the table in this particular workspace, so it is read from the opened table
  // instead of being written into kClasses.
  ComPtr<IFeatureWorkspace> tables = ComPtr<IWorkspace>(network).As<IFeatureWorkspace>();
  ComPtr<ITable> opened;
  HRESULT hr = tables ? tables->OpenTable(BString(table).Get(), opened.Put()) : E_NOINTERFACE;
  ComPtr<IObjectClass> objectClass = opened.As<IObjectClass>();
  if (SUCCEEDED(hr) && !objectClass) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = objectClass->get_ObjectClassID(id);
  return hr;
}

// The query evaluation mode of the classes.
LONG QueryEvaluationModeOf(TransitElements elements) {
  return elements == TransitElements::kSavedOnceBuilt ? 1 : 2;
}

// The template's own reference: the geographic system the network's longitudes
// and latitudes are given in.
HRESULT GiveSpatialReference(ISchematicDiagramClass* diagramClass) {
  ComPtr<ISpatialReference> degrees;
  HRESULT hr = QvCreateInstance(CLSID_GeographicCoordinateSystem, &degrees);
  ComPtr<IGeoDatasetSchemaEdit> geography =
      ComPtr<ISchematicDiagramClass>(diagramClass).As<IGeoDatasetSchemaEdit>();
  if (SUCCEEDED(hr) && !geography) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = geography->AlterSpatialReference(degrees.Get());
  return hr;
}

// Creates one element class, composes its SQL, adds its attributes and associates it with the
// template. The caller must have switched the dataset to design mode. `network` serves only to
// look up the source table's ID; the queries themselves run through `dataSource`.
HRESULT MakeClass(IWorkspace* network, ISchematicDataset* dataset,
                  ISchematicDiagramClass* diagramClass, ISchematicDataSource* dataSource,
                  const ClassDefinition& definition, TransitOptions options,
                  ComPtr<ISchematicElementClass>* made) {
  // Each option applies to one element type, so the stations ignore lineColor and the lines ignore
  // stationX.
  const bool withX = options.stationX && definition.elementType == 1;
  const bool withColor = options.lineColor && definition.elementType == 2;
  HRESULT hr = dataset->CreateSchematicElementClass(BString(definition.name).Get(),
                                                    definition.elementType, made->Put());
  ComPtr<ISchematicObjectClass> query = made->As<ISchematicObjectClass>();
  if (SUCCEEDED(hr) && !query) hr = E_NOINTERFACE;
  // The optional columns come after the fixed ones, which keeps NAME first. With stationX set and
  // a table ID of 7, the stations get "SELECT NAME, LON, LAT, SHAPE, 0 AS DATASOURCEID, 7 AS UCID,
  // ID AS UOID FROM stations"; the plain lines get "SELECT NAME, FROM_STATION, TO_STATION FROM
  // lines".
  std::u16string sql = std::u16string(u"SELECT ") + definition.columns;
  if (withX) sql += u", SHAPE";
  if (withColor) sql += u", COLOR";
  LONG sourceClassId = -1;
  if (SUCCEEDED(hr) && definition.namesSourceRows) {
    // The ID has to be known before the SQL is finished, because it is written into the text as a
    // constant column.
    hr = ObjectClassIdOf(network, definition.table, &sourceClassId);
    const std::string id = std::to_string(sourceClassId);
    // Copying char by char into UTF-16 is right here because a decimal number holds nothing beyond
    // ASCII digits and a sign.
    sql += u", 0 AS DATASOURCEID, " + std::u16string(id.begin(), id.end()) +
           u" AS UCID, ID AS UOID";
  }
  sql += std::u16string(u" FROM ") + definition.table;
  // NAME is declared as the field that identifies a query row.
  Variant fieldIds;
  if (SUCCEEDED(hr)) hr = Texts({u"NAME"}, &fieldIds);
  if (SUCCEEDED(hr)) hr = query->put_QuerySQLRequest(BString(sql).Get());
  if (SUCCEEDED(hr)) hr = query->put_QueryFieldIds(fieldIds.Get());
  if (SUCCEEDED(hr)) hr = query->putref_QueryDataSource(dataSource);
  if (SUCCEEDED(hr)) hr = query->put_QueryEvaluationMode(QueryEvaluationModeOf(options.elements));
  for (const auto& [attribute, field] : definition.attributes) {
    if (SUCCEEDED(hr)) hr = AddFieldAttribute(query.Get(), attribute, field);
  }
  if (SUCCEEDED(hr) && definition.namesSourceRows) {
    // The same class ID goes here and into the UCID column, so that the class and its rows point
    // to one table.
    hr = (*made)->putref_AssociatedDataSource(dataSource, sourceClassId);
    if (SUCCEEDED(hr)) hr = AddStationAttributes(query.Get(), dataSource);
  }
  if (SUCCEEDED(hr) && withX) hr = AddStationX(query.Get());
  if (SUCCEEDED(hr) && withColor) hr = AddFieldAttribute(query.Get(), kLineColorAttribute, u"COLOR");
  if (SUCCEEDED(hr)) hr = diagramClass->AssociateSchematicElementClass(made->Get());
  return hr;
}

// The template with its classes, saved into the dataset's tables.
HRESULT MakeTemplate(IWorkspace* network, ISchematicDataset* dataset, TransitOptions options,
                     ComPtr<ISchematicDiagramClass>* diagramClass) {
  ComPtr<ISchematicDataSource> dataSource;
  ComPtr<ISchematicDataSourceContainer> dataSources =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicDataSourceContainer>();
  // "CURRENTDS" is the data source for the dataset's own workspace, which is why the queries can
  // name the network's tables directly.
  HRESULT hr = dataSources ? dataSources->GetSchematicDataSource(BString(u"CURRENTDS").Get(),
                                                                 dataSource.Put())
                           : E_NOINTERFACE;
  if (SUCCEEDED(hr) && !dataSource) hr = E_FAIL;
  // The template and its classes are created in design mode, which is switched off again at the
  // end.
  if (SUCCEEDED(hr)) hr = dataset->put_DesignMode(VARIANT_TRUE);
  if (SUCCEEDED(hr)) {
    hr = dataset->CreateSchematicDiagramClass(BString(kTemplateName).Get(), diagramClass->Put());
  }
  // Done before the classes are made and the schema is saved, because the element tables take
  // their reference from the template.
  if (SUCCEEDED(hr) && options.elements == TransitElements::kSavedOnceBuilt) {
    hr = GiveSpatialReference(diagramClass->Get());
  }
  ComPtr<ISchematicElementClass> stations;
  for (const ClassDefinition& definition : kClasses) {
    ComPtr<ISchematicElementClass> made;
    if (SUCCEEDED(hr)) {
      hr = MakeClass(network, dataset, diagramClass->Get(), dataSource.Get(), definition, options,
                     &made);
    }
    // Kept for the default node class below. After a failure this may be null, but then the call
    // that uses it is skipped.
    if (definition.elementType == 1) stations = made;
  }
  // Lines find their end nodes among the stations.
  if (SUCCEEDED(hr)) hr = (*diagramClass)->putref_DefaultSchematicNodeClass(stations.Get());
  // Saving comes last, so the stored schema includes the classes, their attributes and the default
  // node class.
  if (SUCCEEDED(hr)) hr = dataset->SaveSchema(0, VARIANT_FALSE);
  // Runs after a failure as well, so the dataset isn't left in design mode; its own result is
  // dropped so that hr still tells how the building went.
  dataset->put_DesignMode(VARIANT_FALSE);
  return hr;
}

}  // namespace

// Looks the name up in the template's table and creates a row when there is none, so repeated
// calls with one name are harmless. It doesn't open the diagram. ReplayOperations uses it too,
// with its own template.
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
  // A successful lookup without an object means the name is missing; a failed lookup is returned
  // and doesn't lead to a creation.
  if (FAILED(hr) || found) return hr;
  ComPtr<IStoredDiagramCreation> creation = table.As<IStoredDiagramCreation>();
  if (!creation) return E_NOINTERFACE;
  ComPtr<IStoredDiagram> created;
  return creation->CreateStoredDiagram(name.Get(), created.Put());
}

HRESULT PrepareTransitDataset(IWorkspace* network, const char16_t* diagramName,
                              ComPtr<ISchematicDataset>* dataset,
                              ComPtr<ISchematicDiagramClass>* diagramClass, bool* created,
                              TransitOptions options) {
  *created = false;
  ComPtr<ISchematicWorkspace> schematic;
  HRESULT hr = storage::GetSchematicWorkspace(network, schematic.Put());
  if (FAILED(hr)) return hr;
  BString name(kDatasetName);
  hr = schematic->OpenSchematicDataset(name.Get(), dataset->Put());
  // Just this one error leads to creating the dataset. Any other failure is returned, so a dataset
  // that exists but can't be opened isn't answered with a second one.
  if (hr == SCHSTG_E_DATASET_NOT_FOUND) {
    hr = schematic->CreateSchematicDataset(name.Get(), dataset->Put());
  }
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicDiagramClassContainer> templates =
      dataset->As<ISchematicDiagramClassContainer>();
  if (!templates) return E_NOINTERFACE;
  templates->GetSchematicDiagramClass(BString(kTemplateName).Get(), diagramClass->Put());
  // A found template keeps the shape it was made with, even if the options now differ; a caller
  // that needs other options can tell from `created` being false.
  if (!*diagramClass) {
    hr = MakeTemplate(network, dataset->Get(), options, diagramClass);
    // `created` turns true only after the whole template has been built and saved.
    if (FAILED(hr)) return hr;
    *created = true;
  }
  // Runs for a found template too, so a new diagram name gets its stored diagram in an existing
  // template.
  return EnsureStoredDiagram(diagramClass->Get(), diagramName);
}

HRESULT OpenTransitDiagram(ISchematicDiagramClass* diagramClass, const char16_t* diagramName,
                           ComPtr<IMireloDiagram>* diagram, LONG loadMode) {
  // The load mode is handed on unchanged and decides how the elements come to be: ReplayOperations
  // passes 1 for its first opening and 5 for its second. The stored diagram should exist
  // beforehand, which EnsureStoredDiagram sees to.
  ComPtr<ISchematicDiagramClassImpl> impl =
      ComPtr<ISchematicDiagramClass>(diagramClass).As<ISchematicDiagramClassImpl>();
  if (!impl) return E_NOINTERFACE;
  return impl->GetMireloDiagram(BString(diagramName).Get(), loadMode, diagram->Put());
}

}  // namespace host::transit_diagram
