#include "components/standard_diagram_builder.h"

#include "components/listed_class.h"

namespace components {
namespace {

const ListedClassRegistration<StandardDiagramBuilder> kRegistration(
    CLSID_StandardDiagramBuilder,
    {{CATID_SchematicDiagramBuilders, u"Schematic diagram builders"}});

}  // namespace

HRESULT StandardDiagramBuilder::AttachToTemplate(ISchematicDiagramClass* diagramClass) {
  if (!diagramClass) return E_POINTER;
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
