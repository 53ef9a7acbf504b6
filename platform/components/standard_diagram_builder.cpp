#include "components/standard_diagram_builder.h"

#include "framework/category_mgr.h"

namespace components {
namespace {

// Creatable by its class identifier and listed among the diagram builders from
// the moment the library is loaded.
class BuilderRegistration {
 public:
  BuilderRegistration() : registration_(CLSID_StandardDiagramBuilder) {
    CategoryMgr::Register(CATID_SchematicDiagramBuilders, u"Schematic diagram builders",
                          &CLSID_StandardDiagramBuilder);
  }

 private:
  com::ClassRegistration<StandardDiagramBuilder> registration_;
};

const BuilderRegistration kRegistration;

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
