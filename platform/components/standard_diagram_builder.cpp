/*
 * Keeps the template pointer and property set a diagram builder is given, and supplies the class
 * identifier and settings for storing. The registration object ties the class to the diagram
 * builder category.
 */
#include "components/standard_diagram_builder.h"

#include "components/listed_class.h"
#include "host/geodatabase/uid.h"

namespace components {
namespace {

const ListedClassRegistration<StandardDiagramBuilder> kRegistration(
    CLSID_StandardDiagramBuilder,
    {{CATID_SchematicDiagramBuilders, u"Schematic diagram builders"}});

}  // namespace

HRESULT StandardDiagramBuilder::AttachToTemplate(ISchematicDiagramClass* diagramClass) {
  if (!diagramClass) return E_POINTER;
  // Stored without AddRef, since a counted reference back to the template would form a cycle that
  // keeps both alive. The template must therefore call Detach before it goes away.
  attached_ = diagramClass;
  return S_OK;
}

HRESULT StandardDiagramBuilder::Detach() {
  attached_ = nullptr;
  return S_OK;
}

HRESULT StandardDiagramBuilder::putref_PropertySet(IPropertySet* properties) {
  settings_.Assign(properties);
  return S_OK;
}

HRESULT StandardDiagramBuilder::get_StoredClassID(IUID** clsid) {
  if (!clsid) return E_POINTER;
  *clsid = nullptr;
  // The new identifier stays in a ComPtr until success is known, so a failure leaves the caller's
  // pointer null.
  ComPtr<IUID> made;
  const HRESULT hr = host::geodatabase::MakeUid(CLSID_StandardDiagramBuilder, &made);
  if (SUCCEEDED(hr)) *clsid = made.Detach();
  return hr;
}

HRESULT StandardDiagramBuilder::get_StoredSettings(IPropertySet** properties) {
  return settings_.CopyTo(properties);
}

HRESULT StandardDiagramBuilder::GenerateDiagram(BSTR, IUnknown*, IUnknown*, IUnknown*, IUnknown*,
                                                IUnknown** diagram) {
  if (!diagram) return E_POINTER;
  *diagram = nullptr;
  return E_NOTIMPL;
}

HRESULT StandardDiagramBuilder::UpdateDiagram(IUnknown*, IUnknown*, IUnknown*, IUnknown*) {
  return E_NOTIMPL;
}

}  // namespace components
