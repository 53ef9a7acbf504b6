/*
 * Makes a diagram class whose element classes are filled by SQL queries, and saves it in the
 * dataset's schema. MakeQueryTemplate opens design mode, has MakeClass build each element class
 * with its query and AddFieldAttribute add the attributes, associates the classes with the
 * template and saves at the end. One HRESULT runs through each function: after the first failure
 * the later steps are skipped and that failure is returned.
 */
#include "query_template.h"

#include "com/safearray.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/uid.h"
#include "interfaces/attributes.h"
#include "interfaces/class_ids.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/element_types.h"

namespace host::transit_diagram {
namespace {

// Makes an attribute that takes its value from one field of the query. The class id passed at
// creation picks this kind of attribute, and its settings are spread over two interfaces of the
// same object.
HRESULT AddFieldAttribute(ISchematicObjectClass* objectClass, const QueryFieldAttribute& made) {
  ComPtr<IUID> uid;
  HRESULT hr = geodatabase::MakeUid(CLSID_SchematicAttributeField, &uid);
  ComPtr<ISchematicAttribute> attribute;
  if (SUCCEEDED(hr)) {
    hr = objectClass->CreateSchematicAttribute(BString(made.name).Get(), uid.Get(),
                                               attribute.Put());
  }
  ComPtr<ISchematicAttributeField> field = attribute.As<ISchematicAttributeField>();
  ComPtr<ISchematicAttributeManagement> modes = attribute.As<ISchematicAttributeManagement>();
  // Both pointers are also null when the creation failed, so the test on `hr` keeps that first
  // failure from being replaced.
  if (SUCCEEDED(hr) && (!field || !modes)) hr = E_NOINTERFACE;
  Variant fields;
  if (SUCCEEDED(hr)) hr = TextList({BString(made.field)}, &fields);
  if (SUCCEEDED(hr)) hr = field->put_FieldNames(fields.Get());
  // Nothing is stored for the value, so it goes with evaluation on all events.
  if (SUCCEEDED(hr)) hr = modes->put_StorageMode(AttributeStorageNone);
  if (SUCCEEDED(hr)) hr = modes->put_EvaluationMode(AttributeEvaluationOnAllEvents);
  return hr;
}

// Hands the new class out as soon as it is created, so `elementClass` may be set even when a later
// setting fails; the caller has to go by the result.
HRESULT MakeClass(ISchematicDataset* dataset, ISchematicDataSource* source,
                  const QueryClassDefinition& made, ComPtr<ISchematicElementClass>* elementClass) {
  HRESULT hr = dataset->CreateSchematicElementClass(BString(made.name).Get(), made.elementType,
                                                    elementClass->Put());
  ComPtr<ISchematicObjectClass> query = elementClass->As<ISchematicObjectClass>();
  if (SUCCEEDED(hr) && !query) hr = E_NOINTERFACE;
  Variant ids;
  // The rows are identified by the field NAME alone, so the SQL of each definition has to return a
  // column of that name.
  if (SUCCEEDED(hr)) hr = TextList({BString(u"NAME")}, &ids);
  if (SUCCEEDED(hr)) hr = query->put_QuerySQLRequest(BString(made.sql).Get());
  if (SUCCEEDED(hr)) hr = query->put_QueryFieldIds(ids.Get());
  if (SUCCEEDED(hr)) hr = query->putref_QueryDataSource(source);
  if (SUCCEEDED(hr)) hr = query->put_QueryEvaluationMode(2);
  for (const QueryFieldAttribute& attribute : made.attributes) {
    if (SUCCEEDED(hr)) hr = AddFieldAttribute(query.Get(), attribute);
  }
  return hr;
}

}  // namespace

// A VT_ARRAY | VT_BSTR of the texts.
HRESULT TextList(const std::vector<BString>& texts, Variant* value) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
  if (!array) return E_OUTOFMEMORY;
  HRESULT hr = S_OK;
  for (LONG index = 0; SUCCEEDED(hr) && index < static_cast<LONG>(texts.size()); ++index) {
    // SafeArrayPutElement copies the string, so `texts` keeps its own and may go away afterwards.
    hr = SafeArrayPutElement(array, &index, texts[static_cast<size_t>(index)].Get());
  }
  if (FAILED(hr)) {
    // Until it is attached the array belongs to this function; destroying it also frees the
    // strings already copied in.
    SafeArrayDestroy(array);
    return hr;
  }
  VARIANT made;
  VariantInit(&made);
  made.vt = VT_ARRAY | VT_BSTR;
  made.parray = array;
  // The variant takes the array over here, which is why `made` is not cleared afterwards.
  value->Attach(&made);
  return S_OK;
}

HRESULT MakeQueryTemplate(ISchematicDataset* dataset, const char16_t* templateName,
                          std::span<const QueryClassDefinition> classes,
                          ComPtr<ISchematicDiagramClass>* made) {
  ComPtr<ISchematicDataSourceContainer> sources =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicDataSourceContainer>();
  ComPtr<ISchematicDataSource> source;
  HRESULT hr = sources ? sources->GetSchematicDataSource(BString(u"CURRENTDS").Get(), source.Put())
                       : E_NOINTERFACE;
  // A call that succeeds without giving a source counts as a failure, as every query needs one.
  if (SUCCEEDED(hr) && !source) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = dataset->put_DesignMode(VARIANT_TRUE);
  if (SUCCEEDED(hr)) {
    hr = dataset->CreateSchematicDiagramClass(BString(templateName).Get(), made->Put());
  }
  ComPtr<ISchematicElementClass> defaultNodes;
  for (const QueryClassDefinition& definition : classes) {
    ComPtr<ISchematicElementClass> elementClass;
    if (SUCCEEDED(hr)) hr = MakeClass(dataset, source.Get(), definition, &elementClass);
    if (SUCCEEDED(hr)) hr = (*made)->AssociateSchematicElementClass(elementClass.Get());
    // The first node class of `classes` becomes the default and later ones do not replace it, so
    // the order of the definitions matters.
    if (!defaultNodes && definition.elementType == orvoSchematicNodeType) {
      defaultNodes = elementClass;
    }
  }
  // The links find their ends among the nodes of that class.
  if (SUCCEEDED(hr) && defaultNodes) {
    hr = (*made)->putref_DefaultSchematicNodeClass(defaultNodes.Get());
  }
  // Saved only once every class is made and associated; an earlier failure leaves the schema
  // unsaved.
  if (SUCCEEDED(hr)) hr = dataset->SaveSchema(0, VARIANT_FALSE);
  // Reached on success and failure alike, so design mode does not stay on; its own result is not
  // taken, and `hr` still tells of the steps above.
  dataset->put_DesignMode(VARIANT_FALSE);
  return hr;
}

}  // namespace host::transit_diagram
