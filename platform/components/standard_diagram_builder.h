// StandardDiagramBuilder: the diagram builder every new template starts with.
//
// It keeps what its template gives it: the attachment and the builder's stored
// settings, which the template's row carries, and gives the row its class
// identifier and those settings to keep. Building stored diagrams from
// source objects belongs to no part of this system: its ISchematicBuilder
// operations answer E_NOTIMPL.
#pragma once

#include "com/com_object.h"
#include "components/template_component_interfaces.h"
#include "host/geodatabase/core_interfaces.h"
#include "interfaces/object_classes.h"

namespace components {

class StandardDiagramBuilder final
    : public com::Object<StandardDiagramBuilder, IDiagramBuilder, ISchematicBuilder,
                         IDiagramBuilderClassID, IDiagramBuilderSettings> {
 public:
  bool IsAttached() const { return attached_ != nullptr; }
  IPropertySet* Settings() const { return settings_.Get(); }

  // IDiagramBuilder: E_POINTER for a null template; a second attachment
  // replaces the first.
  HRESULT AttachToTemplate(ISchematicDiagramClass* diagramClass) override;
  HRESULT Detach() override;
  HRESULT putref_PropertySet(IPropertySet* properties) override;

  // IDiagramBuilderClassID, IDiagramBuilderSettings: the settings held, not a copy.
  HRESULT get_StoredClassID(IUID** clsid) override;
  HRESULT get_StoredSettings(IPropertySet** properties) override;

  // ISchematicBuilder
  HRESULT GenerateDiagram(BSTR name, IUnknown* sources, IUnknown* properties, IUnknown* progress,
                          IUnknown* cancel, IUnknown** diagram) override;
  HRESULT UpdateDiagram(IUnknown* diagram, IUnknown* properties, IUnknown* progress,
                        IUnknown* cancel) override;

 private:
  ISchematicDiagramClass* attached_ = nullptr;  // the template holds the builder
  ComPtr<IPropertySet> settings_;
};

}  // namespace components
