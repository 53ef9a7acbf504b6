// SchematicBuilderRule: one builder rule of a diagram template, a step its
// diagram builder applies, carried out by an outside rule component.
//
// A rule is one row of the template's rule table ("SCH%dR_" + creation name):
// its ID, order number, active flag, and the class identifier and properties
// from which its component is made. The template keeps its rules in its rule
// list (builder_rules.cpp) and renumbers them itself.
//
// A rule refers to its template without a count. It leaves the list by its
// ReleaseRule (directly, by its Delete, or when the template terminates or is
// destroyed), which also forgets the template, so a rule held longer than its
// template never reaches it: it answers get_DiagramClass with E_FAIL and marks
// nothing.
#pragma once

#include "com/com_ptr.h"
#include "components/template_component_interfaces.h"
#include "dataset/child_reference.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/object_classes.h"

namespace orvo {

class SchematicDiagramClass;

class SchematicBuilderRule final
    : public SchematicChildReference,
      public Delegating<SchematicBuilderRule, ISchematicBuilderRule>,
      public Delegating<SchematicBuilderRule, ISchematicBuilderRuleImpl> {
 public:
  explicit SchematicBuilderRule(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"SchematicBuilderRule"; }
  HRESULT GetClassID(CLSID* clsid) override;
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }

  // Loads the rule from its row of the template's rule table. The template is
  // kept even when a later step fails. The component is created only when its
  // class is listed among the rule components (CATID_SchematicBuilderRules);
  // any other, or one that cannot be created, is E_FAIL. On failure the rule
  // keeps its start values.
  HRESULT Load(SchematicDiagramClass* diagramClass, IRow* row);
  // A new rule of `diagramClass` numbered `order`, not stored yet.
  void Link(SchematicDiagramClass* diagramClass, LONG order);

  // ISchematicBuilderRule
  HRESULT get_Active(VARIANT_BOOL* active) override;
  HRESULT put_Active(VARIANT_BOOL active) override;
  HRESULT get_OrderNumber(LONG* order) override;  // both interfaces
  HRESULT get_Rule(IBuilderRuleComponent** component) override;
  HRESULT putref_Rule(IBuilderRuleComponent* component) override;
  HRESULT get_DiagramClass(ISchematicDiagramClass** diagramClass) override;
  HRESULT Delete() override;

  // ISchematicBuilderRuleImpl
  HRESULT get_ID(LONG* id) override;
  HRESULT put_OrderNumber(LONG order) override;
  HRESULT ReleaseRule() override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  HRESULT ReportDeleted();
  // The template's dataset, when the rule has a template that has one.
  ComPtr<ISchematicDataset> TemplateDataset() const;
  void MarkModified() const;
  // DetachRule when the component answers IBuilderRuleComponentSetup.
  void DetachComponent() const;

  LONG id_ = -2;
  LONG order_ = -1;
  bool active_ = true;
  bool deleted_ = false;
  bool released_ = false;
  ComPtr<IBuilderRuleComponent> component_;
  SchematicDiagramClass* diagramClass_ = nullptr;  // uncounted
};

}  // namespace orvo
