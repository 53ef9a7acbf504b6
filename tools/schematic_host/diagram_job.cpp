// A stored diagram of the first template of the dataset "Network", made on the
// first run through the template's table of stored diagrams and read back
// after the dataset is opened again; then the same diagram opened in memory
// through its template, elements made in it, and the in-memory feature classes
// of its element classes with their fields.
#include "com/com_ptr.h"
#include "console.h"
#include "framework/bstring.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geometry/interfaces.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/diagram.h"
#include "interfaces/enumerators.h"
#include "interfaces/features.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_dataset.h"
#include "interfaces/schematic_objects.h"
#include "jobs.h"
#include "network_dataset.h"
#include "storage/interfaces.h"

namespace host {
namespace {

constexpr const char16_t* kDiagramName = u"Overview";

// True when `hr` succeeded; otherwise the failure is told.
bool Reached(HRESULT hr, std::string_view attempt) {
  return SUCCEEDED(hr) || Tell(hr, "", attempt);
}

std::string YesNo(VARIANT_BOOL flag) {
  return flag ? "yes" : "no";
}

// The dataset "Network" opened (again), its first template and that
// template's table of stored diagrams; false, with the failure told, when one
// of them cannot be had.
bool OpenFirstTemplate(const std::string& workFolder, ComPtr<ISchematicDataset>* dataset,
                       ComPtr<ISchematicDiagramClass>* diagramClass,
                       ComPtr<IStoredDiagramTable>* table) {
  if (FAILED(OpenNetworkDataset(workFolder, dataset))) return false;
  ComPtr<IEnumSchematicDiagramClass> templates;
  HRESULT hr = dataset->As<ISchematicDiagramClassContainer>()->get_SchematicDiagramClasses(
      templates.Put());
  if (SUCCEEDED(hr) && (!templates || templates->Next(diagramClass->Put()) != S_OK ||
                        !*diagramClass)) {
    hr = E_FAIL;
  }
  ComPtr<ISchematicDiagramClassImpl> impl;
  if (SUCCEEDED(hr)) hr = diagramClass->As(&impl);
  if (SUCCEEDED(hr)) hr = impl->get_StoredDiagramTable(table->Put());
  if (SUCCEEDED(hr) && !*table) hr = E_FAIL;
  return Reached(hr, "reach the first template's stored diagrams");
}

// The stored diagram of that name in the table; S_FALSE and null when there is none.
HRESULT FindStoredDiagram(IStoredDiagramTable* table, ComPtr<IStoredDiagram>* diagram) {
  ComPtr<IUnknown> found;
  const HRESULT hr = table->GetStoredDiagramByName(BString(kDiagramName).Get(), nullptr,
                                                   found.Put());
  if (FAILED(hr) || !found) return FAILED(hr) ? hr : S_FALSE;
  return found.As(diagram);
}

bool CreateStoredDiagramOnce(const std::string& workFolder) {
  ComPtr<ISchematicDataset> dataset;
  ComPtr<ISchematicDiagramClass> diagramClass;
  ComPtr<IStoredDiagramTable> table;
  if (!OpenFirstTemplate(workFolder, &dataset, &diagramClass, &table)) return false;
  ComPtr<IStoredDiagram> existing;
  HRESULT hr = FindStoredDiagram(table.Get(), &existing);
  if (FAILED(hr)) return Reached(hr, "look for the stored diagram");
  if (existing) return true;
  ComPtr<IStoredDiagramCreation> creation = table.As<IStoredDiagramCreation>();
  ComPtr<IStoredDiagram> created;
  hr = creation ? creation->CreateStoredDiagram(BString(kDiagramName).Get(), created.Put())
                : E_NOINTERFACE;
  return Tell(hr, "created the stored diagram " + Utf8(kDiagramName) + " in its first template",
              "create the stored diagram " + Utf8(kDiagramName));
}

void ShowStoredDiagram(IStoredDiagram* diagram) {
  LONG id = -2;
  diagram->get_ID(&id);
  BString name;
  if (ComPtr<IDataset> named = ComPtr<IStoredDiagram>(diagram).As<IDataset>()) {
    named->get_Name(name.Put());
  }
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  if (ComPtr<IStoredDiagramImpl> impl = ComPtr<IStoredDiagram>(diagram).As<IStoredDiagramImpl>()) {
    impl->get_IsReadOnly(&readOnly);
  }
  Line("stored diagram " + Utf8(name.View()) + ", ID " + std::to_string(id) + ", read-only: " +
       YesNo(readOnly));
}

std::string SpatialReferenceText(IMireloDiagram* diagram) {
  ComPtr<IGeoDataset> geo = ComPtr<IMireloDiagram>(diagram).As<IGeoDataset>();
  ComPtr<ISpatialReference> reference;
  if (!geo || FAILED(geo->get_SpatialReference(reference.Put())) || !reference) return "none";
  BString name;
  reference->get_Name(name.Put());
  return name.Length() > 0 ? Utf8(name.View()) : "unnamed";
}

void ShowOpenDiagram(IMireloDiagram* diagram) {
  BString name;
  ComPtr<ISchematicObject> object = ComPtr<IMireloDiagram>(diagram).As<ISchematicObject>();
  if (object) object->get_Name(name.Put());
  ComPtr<IStoredDiagram> stored;
  LONG id = -2;
  if (SUCCEEDED(diagram->get_SchematicDiagram(stored.Put())) && stored) stored->get_ID(&id);
  VARIANT_BOOL flag = VARIANT_FALSE;
  VARIANT_BOOL modified = VARIANT_FALSE;
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  diagram->get_DiagramFlag(&flag);
  diagram->get_IsModified(&modified);
  if (ComPtr<IMireloDiagramImpl> impl = ComPtr<IMireloDiagram>(diagram).As<IMireloDiagramImpl>()) {
    impl->get_IsReadOnly(&readOnly);
  }
  Line("opened diagram " + Utf8(name.View()) + " in memory: stored ID " + std::to_string(id) +
       ", diagram flag " + std::to_string(static_cast<USHORT>(flag)) + ", modified: " +
       YesNo(modified) + ", read-only: " + YesNo(readOnly) + ", spatial reference: " +
       SpatialReferenceText(diagram));
}

// The field names of a table, separated by ", ".
std::string FieldNames(ITable* table) {
  ComPtr<IFields> fields;
  if (FAILED(table->get_Fields(fields.Put())) || !fields) return "";
  LONG count = 0;
  fields->get_FieldCount(&count);
  std::string names;
  for (LONG index = 0; index < count; ++index) {
    ComPtr<IField> field;
    BString name;
    if (SUCCEEDED(fields->get_Field(index, field.Put())) && field) field->get_Name(name.Put());
    names += (index ? ", " : "") + Utf8(name.View());
  }
  return names;
}

// The diagram's in-memory feature class of each element class of the dataset,
// as the in-memory workspace names them, with their fields.
bool ShowFeatureClasses(ISchematicDataset* dataset, IMireloDiagram* diagram) {
  ComPtr<IEnumSchematicElementClass> elementClasses;
  HRESULT hr = ComPtr<ISchematicDataset>(dataset)
                   .As<ISchematicElementClassContainer>()
                   ->get_SchematicElementClasses(elementClasses.Put());
  if (!Reached(hr, "list the element classes")) return false;
  ComPtr<IMireloDiagramImpl> impl = ComPtr<IMireloDiagram>(diagram).As<IMireloDiagramImpl>();
  ComPtr<ISchematicElementClass> elementClass;
  while (elementClasses && elementClasses->Next(elementClass.Put()) == S_OK && elementClass) {
    if (!Reached(impl->EnsureFeatureClass(elementClass.Get()), "make a feature class")) {
      return false;
    }
  }
  ComPtr<IEnumMireloFeatureClass> featureClasses;
  hr = ComPtr<IMireloDiagram>(diagram).As<IMireloFeatureClassContainer>()->get_FeatureClasses(
      featureClasses.Put());
  if (!Reached(hr, "list the feature classes")) return false;
  ComPtr<IMireloFeatureClass> featureClass;
  while (featureClasses && featureClasses->Next(featureClass.Put()) == S_OK && featureClass) {
    BString name;
    ComPtr<IDataset> named = featureClass.As<IDataset>();
    if (named) named->get_Name(name.Put());
    ComPtr<ITable> table = featureClass.As<ITable>();
    Line("in-memory feature class " + Utf8(name.View()) + ": " +
         (table ? FieldNames(table.Get()) : std::string()));
  }
  return true;
}

}  // namespace

bool ShowDiagrams(const std::string& workFolder) {
  Section("diagrams");
  if (!CreateStoredDiagramOnce(workFolder)) return false;
  // A second opening reads back what the first wrote.
  ComPtr<ISchematicDataset> dataset;
  ComPtr<ISchematicDiagramClass> diagramClass;
  ComPtr<IStoredDiagramTable> table;
  if (!OpenFirstTemplate(workFolder, &dataset, &diagramClass, &table)) return false;
  ComPtr<IStoredDiagram> stored;
  HRESULT hr = FindStoredDiagram(table.Get(), &stored);
  if (hr == S_FALSE) hr = E_FAIL;
  if (!Reached(hr, "find the stored diagram " + Utf8(kDiagramName))) return false;
  ShowStoredDiagram(stored.Get());
  ComPtr<IMireloDiagram> diagram;
  hr = diagramClass.As<ISchematicDiagramClassImpl>()->GetMireloDiagram(
      BString(kDiagramName).Get(), 1, diagram.Put());
  if (!Reached(hr, "open the diagram " + Utf8(kDiagramName) + " through its template")) {
    return false;
  }
  ShowOpenDiagram(diagram.Get());
  const bool made = ShowElements(dataset.Get(), diagram.Get());
  if (!ShowFeatureClasses(dataset.Get(), diagram.Get())) return false;
  // Closed again, so that the template keeps no diagram open.
  return Reached(diagram.As<IMireloDiagramImpl>()->Detach(), "close the diagram") && made;
}

}  // namespace host
