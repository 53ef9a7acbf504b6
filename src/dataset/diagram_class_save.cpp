// The schema save of the templates (class_saves.h): each written into its
// stored diagram table, made with its tables for a new template, with its
// builder, builder rules, layer template, flags, algorithm, query and
// attributes.
#include "com/class_table.h"
#include "components/template_component_interfaces.h"
#include "dataset/attribute_fields.h"
#include "dataset/class_saves.h"
#include "dataset/stored_class_save.h"
#include "framework/create_instance.h"
#include "helpers/schema.h"
#include "interfaces/enumerators.h"
#include "host/carto/interfaces.h"
#include "host/geodatabase/ids.h"

namespace orvo {
namespace {

using Registry = SchematicDataset::Registry;
using TemplateSave = StoredClassSave<DiagramClassKind>;

// The two values the builder gives for storage, each through an interface of
// its own: none where it lacks the interface.
HRESULT WriteBuilder(ISchematicDiagramClass* diagramClass, IStoredDiagramTable* stored) {
  ComPtr<ISchematicBuilder> builder;
  HRESULT hr = diagramClass->get_SchematicBuilder(builder.Put());
  if (FAILED(hr)) return hr;
  ComPtr<IUID> clsid;
  ComPtr<IPropertySet> settings;
  ComPtr<IDiagramBuilderClassID> identity;
  ComPtr<IDiagramBuilderSettings> storedSettings;
  if (builder && SUCCEEDED(builder.As(&identity)) && identity) {
    hr = identity->get_StoredClassID(clsid.Put());
    if (FAILED(hr)) return hr;
  }
  if (builder && SUCCEEDED(builder.As(&storedSettings)) && storedSettings) {
    hr = storedSettings->get_StoredSettings(settings.Put());
    if (FAILED(hr)) return hr;
  }
  return stored->PutBuilder(clsid.Get(), settings.Get());
}

// The current algorithm's class identifier and settings (both none without one).
HRESULT WriteAlgorithm(ISchematicDiagramClass* diagramClass, IStoredDiagramTable* stored,
                       KeptFailure& failure) {
  ComPtr<ILayoutAlgorithm> algorithm;
  HRESULT hr = diagramClass->get_SchematicAlgorithm(algorithm.Put());
  if (FAILED(hr)) return hr;
  ComPtr<IUID> clsid;
  ComPtr<IPropertySet> settings;
  if (algorithm) {
    BString text;
    CLSID id{};
    hr = algorithm->get_ClassIDText(text.Put());
    if (SUCCEEDED(hr)) hr = CLSIDFromString(text.Get(), &id);
    ComPtr<IUIDGuid> uid;
    if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_UID, &uid, CLSCTX_INPROC_SERVER);
    if (SUCCEEDED(hr)) hr = uid->SetGuid(&id);
    if (SUCCEEDED(hr)) hr = uid.As(&clsid);
    // An identifier that cannot be read is written as none.
    if (FAILED(hr)) clsid.Reset();
    failure.Record(hr);
    algorithm->get_PropertySet(settings.Put());
  }
  return stored->PutAlgorithm(clsid.Get(), settings.Get());
}

// One template rule into one stored rule row: its active flag, its order
// number and what its component gives for storage.
HRESULT WriteRule(ISchematicBuilderRule* rule, IBuilderRuleComponentStorage* component,
                  IStoredBuilderRule* stored) {
  VARIANT_BOOL active = VARIANT_TRUE;
  LONG order = -1;
  ComPtr<IUID> clsid;
  ComPtr<IPropertySet> properties;
  ComPtr<IStoredBuilderRuleOrder> storedOrder;
  HRESULT hr = rule->get_Active(&active);
  if (SUCCEEDED(hr)) hr = rule->get_OrderNumber(&order);
  if (SUCCEEDED(hr)) hr = component->get_StoredClassID(clsid.Put());
  if (SUCCEEDED(hr)) hr = component->get_StoredProperties(properties.Put());
  if (SUCCEEDED(hr)) hr = stored->put_Active(active);
  if (SUCCEEDED(hr)) hr = QueryInterfaceAs(stored, &storedOrder);
  if (SUCCEEDED(hr)) hr = storedOrder ? storedOrder->put_OrderNumber(order) : E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = stored->PutRule(clsid.Get(), properties.Get());
  return hr;
}

// The component of `rule` as it gives its values for storage; null when it
// has no component or its component gives none.
ComPtr<IBuilderRuleComponentStorage> StorageOf(ISchematicBuilderRule* rule) {
  ComPtr<IBuilderRuleComponent> component;
  rule->get_Rule(component.Put());
  ComPtr<IBuilderRuleComponentStorage> storage;
  if (component) QueryInterfaceAs(component.Get(), &storage);
  return storage;
}

// Whether `rule` was read from a stored row that its component cannot give
// back: by position, the rows after it would move up over its row.
bool KeepsAnUnwritableRow(ISchematicBuilderRule* rule) {
  ComPtr<IBuilderRuleComponent> component;
  rule->get_Rule(component.Put());
  if (!component || StorageOf(rule)) return false;
  LONG id = -2;
  ComPtr<ISchematicBuilderRuleImpl> impl;
  if (SUCCEEDED(QueryInterfaceAs(rule, &impl)) && impl) impl->get_ID(&id);
  return id != -2;
}

// The template's rules over the stored rule rows, by position: each rule with a
// component that gives its values for storage overwrites the next row, or a
// new one when none is left; the rows left over are deleted. A list that was
// not read whole (a table that could not be read, a row that gave no rule),
// or that holds a rule read from a row whose component gives nothing for
// storage, writes and deletes nothing, so no row is lost to a passing fault or
// to a rule component missing on this machine or unable to give its row back.
void WriteBuilderRules(ISchematicDiagramClass* diagramClass, IStoredDiagramTable* stored,
                       KeptFailure& failure) {
  ComPtr<ISchematicBuilderRuleListImpl> list;
  if (FAILED(QueryInterfaceAs(diagramClass, &list)) || !list) return;
  VARIANT_BOOL complete = VARIANT_FALSE;
  ComPtr<IEnumSchematicBuilderRule> rules;
  HRESULT hr = list->GetRulesToStore(&complete, rules.Put());
  if (FAILED(hr)) return failure.Record(hr);
  if (complete != VARIANT_TRUE || !rules) return;
  ComPtr<ISchematicBuilderRule> rule;
  while (rules->Next(rule.Put()) == S_OK && rule) {
    if (KeepsAnUnwritableRow(rule.Get())) return;
  }
  rules->Reset();
  ComPtr<IStoredBuilderRuleContainer> container;
  ComPtr<IStoredBuilderRuleCreation> creation;
  ComPtr<IEnumStoredBuilderRule> rows;
  QueryInterfaceAs(stored, &creation);
  hr = QueryInterfaceAs(stored, &container);
  if (SUCCEEDED(hr)) hr = container ? container->get_StoredBuilderRules(rows.Put()) : E_NOINTERFACE;
  if (SUCCEEDED(hr) && !rows) hr = E_FAIL;
  if (FAILED(hr)) return failure.Record(hr);
  rows->Reset();
  bool rowsLeft = true;
  while (rules->Next(rule.Put()) == S_OK && rule) {
    ComPtr<IBuilderRuleComponentStorage> storage = StorageOf(rule.Get());
    if (!storage) continue;  // a rule without component takes no row
    ComPtr<IStoredBuilderRule> row;
    if (rowsLeft && (rows->Next(row.Put()) != S_OK || !row)) rowsLeft = false;
    if (!rowsLeft) {
      hr = creation ? creation->CreateStoredBuilderRule(row.Put()) : E_NOINTERFACE;
      if (SUCCEEDED(hr) && !row) hr = E_FAIL;
      if (FAILED(hr)) {
        failure.Record(hr);
        continue;
      }
    }
    failure.Record(WriteRule(rule.Get(), storage.Get(), row.Get()));
  }
  ComPtr<IStoredBuilderRule> leftOver;
  while (rowsLeft && rows->Next(leftOver.Put()) == S_OK && leftOver)
    failure.Record(leftOver->Delete());
}

void WriteProperties(ISchematicDiagramClass* diagramClass, IStoredDiagramTable* stored,
                     KeptFailure& failure) {
  failure.Record(WriteBuilder(diagramClass, stored));
  WriteBuilderRules(diagramClass, stored, failure);
  ComPtr<ISchematicLayer> layer;
  diagramClass->get_LayerTemplate(layer.Put());
  failure.Record(stored->putref_LayerTemplate(layer.Get()));
  VARIANT_BOOL alwaysLoad = VARIANT_FALSE;
  diagramClass->get_AlwaysLoadDiagrams(&alwaysLoad);
  failure.Record(stored->put_AlwaysLoadDiagrams(alwaysLoad));
  ComPtr<ISchematicElementClass> defaultNodeClass;
  diagramClass->get_DefaultSchematicNodeClass(defaultNodeClass.Put());
  BString defaultNodeClassName(u"");
  if (defaultNodeClass) defaultNodeClass->get_Name(defaultNodeClassName.Put());
  failure.Record(stored->put_DefaultNodeClassName(defaultNodeClassName.Get()));
  failure.Record(WriteAlgorithm(diagramClass, stored, failure));
  ComPtr<ISchematicDiagramClassImpl> impl;
  ComPtr<IStoredAlgorithmParameters> storedParameters;
  if (SUCCEEDED(QueryInterfaceAs(diagramClass, &impl)) && impl &&
      SUCCEEDED(QueryInterfaceAs(stored, &storedParameters)) && storedParameters) {
    ComPtr<IPropertySet> parameters;
    impl->get_AlgorithmParameters(parameters.Put());
    failure.Record(storedParameters->putref_AlgorithmParameters(parameters.Get()));
  }
  ComPtr<ISchematicObjectClassImpl> objectClass;
  if (FAILED(QueryInterfaceAs(diagramClass, &objectClass)) || !objectClass) {
    return failure.Record(E_NOINTERFACE);
  }
  LONG dataSourceId = -2;
  ComPtr<IPropertySet> query, attributes;
  HRESULT hr = objectClass->get_DataSourceID(&dataSourceId);
  if (SUCCEEDED(hr)) hr = objectClass->get_QueryPropertySet(query.Put());
  if (SUCCEEDED(hr)) hr = stored->PutQuery(dataSourceId, query.Get());
  failure.Record(hr);
  hr = objectClass->get_AttributesPropertySet(attributes.Put());
  if (SUCCEEDED(hr)) hr = stored->putref_AttributesPropertySet(attributes.Get());
  failure.Record(hr);
}

// A new template's stored diagram table with its attribute fields, or null
// when it cannot be made (the failure kept).
ComPtr<IStoredDiagramTable> CreateStored(TemplateSave& save, ISchematicDiagramClass* diagramClass,
                                         BSTR name, IWorkspace* workspace) {
  KeptFailure& failure = save.Failure();
  ISchematicDBDataset* storage = save.Dataset().Storage();
  BString valid;
  ComPtr<IFieldsEdit> fields;
  HRESULT hr = MakeValidName(workspace, name, valid.Put());
  if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_Fields, &fields, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) {
    failure.Record(hr);
    return nullptr;
  }
  failure.Record(AddAttributeFields(fields.Get(), diagramClass));
  const ComPtr<IFields> set = fields.As<IFields>();
  BString noKeyword(u"");
  ComPtr<IStoredDiagramTable> stored;
  BString createdName;
  hr = CreateWithProposal(
      storage, valid.Get(), DiagramClassKind::kElementTable,
      [&](BSTR tableName, ComPtr<IStoredDiagramTable>* made) {
        return storage->CreateDiagramClassTable(tableName, set.Get(), nullptr, nullptr,
                                                noKeyword.Get(), made->Put());
      },
      &stored, &createdName);
  failure.Record(hr);
  if (FAILED(hr)) return nullptr;
  save.TakeCreated(diagramClass, name, stored.Get(), createdName);
  return stored;
}

void WriteTemplate(TemplateSave& save, ISchematicDiagramClass* diagramClass,
                   IWorkspace* workspace) {
  KeptFailure& failure = save.Failure();
  BString name;
  HRESULT hr = diagramClass->get_Name(name.Put());
  if (FAILED(hr)) return failure.Record(hr);
  ComPtr<IStoredDiagramTable> stored = save.Find(diagramClass, name.Get());
  const bool created = !stored;
  if (stored) {
    ComPtr<IClass> table;
    QueryInterfaceAs(stored.Get(), &table);
    failure.Record(AddMissingAttributeFields(table.Get(), diagramClass));
    save.TakeStored(diagramClass, stored.Get());
  } else {
    stored = CreateStored(save, diagramClass, name.Get(), workspace);
    if (!stored) return;  // tried again at the next save
  }
  ComPtr<IGeoDataset> geography;
  ComPtr<IGeoDatasetSchemaEdit> storedGeography;
  ComPtr<ISpatialReference> reference;
  if (SUCCEEDED(QueryInterfaceAs(diagramClass, &geography)) && geography &&
      SUCCEEDED(QueryInterfaceAs(stored.Get(), &storedGeography)) && storedGeography &&
      SUCCEEDED(geography->get_SpatialReference(reference.Put()))) {
    storedGeography->AlterSpatialReference(reference.Get());
  }
  WriteProperties(diagramClass, stored.Get(), failure);
  if (created) {
    ComPtr<ITable> diagrams;
    hr = stored->get_DiagramTable(diagrams.Put());
    if (SUCCEEDED(hr)) hr = GrantPrivileges(save.Dataset().Storage(), {diagrams});
    failure.Record(hr);
  }
}

}  // namespace

HRESULT SaveDiagramClasses(SchematicDataset& dataset, bool force) {
  ComPtr<ISchematicDBDiagramClassContainer> container;
  if (FAILED(QueryInterfaceAs(dataset.Storage(), &container)) || !container) return E_FAIL;
  KeptFailure failure;
  failure.Record(dataset.EnsureLoaded());
  TemplateSave save(dataset, container.Get(), failure);
  ComPtr<IWorkspace> workspace;
  dataset.Storage()->get_Workspace(workspace.Put());
  save.Run([&] { return save.WriteNames(); });
  save.Run([&] {
    return save.DeleteOrphans(force, [&](IStoredDiagramTable*, const BString& name) {
      return !dataset.FindChild(Registry::kDiagramClasses,
                                dataset.KeyOf(Registry::kDiagramClasses, name.View()));
    });
  });
  save.Run([&] { return dataset.SaveClassEntries(); });
  save.Run([&] { return save.WriteEach(workspace.Get(), WriteTemplate); });
  save.Run([&] { return save.WriteParents(); });
  save.Run([&] { return dataset.WriteClassEntries(); });
  return failure.Raise();
}

}  // namespace orvo
