/*
 * Holds one builder rule of a template: its id, order, active state and component, with a plain
 * pointer back to the template. Load fills it from a row, while Link sets just the template and
 * order. Changes made through put_Active, putref_Rule and Delete mark the schema of the template's
 * dataset as modified. ReleaseRule parts the rule from its component and template; Delete does
 * this too and sets the deleted mark, after which the methods of the public interface answer with
 * the deletion error.
 */
#include "classes/schematic_builder_rule.h"

#include <utility>

#include "classes/schematic_diagram_class.h"
#include "dataset/create_component.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/schematic_dataset.h"
#include "framework/category_mgr.h"
#include "helpers/row_readers.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"

namespace orvo {
namespace {

// The component a row names. Rows come from files anyone may hand over, so
// only classes listed among the rule components are created.
HRESULT CreateRuleComponent(IUID* clsid, ComPtr<IBuilderRuleComponent>* component) {
  CLSID id{};
  if (FAILED(ClassIdOf(clsid, &id))) return E_FAIL;
  // Tested before the creation, since creating a component already loads and runs its code.
  if (!CategoryMgr::IsClassOf(CATID_SchematicBuilderRules, id)) return E_FAIL;
  if (FAILED(CreateRunning(id, component)) || !*component) return E_FAIL;
  return S_OK;
}

}  // namespace

SchematicBuilderRule::SchematicBuilderRule(IUnknown* outer) : SchematicChildReference(outer) {}

HRESULT SchematicBuilderRule::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicBuilderRule, clsid);
}

HRESULT SchematicBuilderRule::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicBuilderRule, ISchematicBuilderRuleImpl>(this, riid, out)) return S_OK;
  return SchematicChildReference::InternalQueryInterface(riid, out);
}

HRESULT SchematicBuilderRule::ReportDeleted() {
  return ReportError(SCH_E_OBJECT_DELETED, ISchematicBuilderRule::iid);
}

// Null when the rule has no template, as after ReleaseRule, or when the template has no dataset.
ComPtr<ISchematicDataset> SchematicBuilderRule::TemplateDataset() const {
  ComPtr<ISchematicDataset> dataset;
  if (diagramClass_ && diagramClass_->Dataset()) {
    QueryInterfaceAs(diagramClass_->Dataset()->AsParent(), &dataset);
  }
  return dataset;
}

void SchematicBuilderRule::MarkModified() const {
  if (ComPtr<ISchematicDataset> dataset = TemplateDataset()) {
    dataset->put_SchemaModified(VARIANT_TRUE);
  }
}

// Tells the component that the rule lets go of it, if it has the setup interface; others are not
// told. `component_` itself stays set, so callers replace or reset it afterwards.
void SchematicBuilderRule::DetachComponent() const {
  if (ComPtr<IBuilderRuleComponentSetup> setup = component_.As<IBuilderRuleComponentSetup>()) {
    setup->DetachRule();
  }
}

// ---------------------------------------------------------------------------
// Loading

HRESULT SchematicBuilderRule::Load(SchematicDiagramClass* diagramClass, IRow* row) {
  if (!diagramClass || !row) return E_FAIL;
  diagramClass_ = diagramClass;
  // Read into locals and stored only at the end: a failing column or component leaves the id,
  // order, active state and component as they were. The template pointer is the exception, being
  // set before the row is read.
  LONG id = -2, order = -1;
  bool active = true;
  ComPtr<IUID> clsid;
  ComPtr<IPropertySet> properties;
  HRESULT hr = GetBuilderRuleID(row, &id);
  if (SUCCEEDED(hr)) hr = GetBuilderRuleOrderNumber(row, &order);
  if (SUCCEEDED(hr)) hr = GetBuilderRuleActiveState(row, &active);
  if (SUCCEEDED(hr)) hr = GetBuilderRuleCLSID(row, clsid.Put());
  if (SUCCEEDED(hr)) hr = GetBuilderRulePropertySet(row, properties.Put());
  if (FAILED(hr)) return hr;
  ComPtr<IBuilderRuleComponent> component;
  hr = CreateRuleComponent(clsid.Get(), &component);
  if (FAILED(hr)) return hr;
  // Two ways to set a component up: one with the setup interface gets only the properties, any
  // other gets the template along with them through SetupRule.
  if (ComPtr<IBuilderRuleComponentSetup> setup = component.As<IBuilderRuleComponentSetup>()) {
    hr = setup->LoadProperties(properties.Get());
  } else {
    hr = component->SetupRule(static_cast<ISchematicDiagramClass*>(diagramClass),
                              properties.Get());
  }
  if (FAILED(hr)) return hr;
  id_ = id;
  order_ = order;
  active_ = active;
  component_ = std::move(component);
  return S_OK;
}

// Marks nothing as modified; a caller that changes the schema this way has to do so itself.
void SchematicBuilderRule::Link(SchematicDiagramClass* diagramClass, LONG order) {
  diagramClass_ = diagramClass;
  order_ = order;
}

// ---------------------------------------------------------------------------
// ISchematicBuilderRule

HRESULT SchematicBuilderRule::get_Active(VARIANT_BOOL* active) {
  if (deleted_) return ReportDeleted();
  if (!active) return E_POINTER;
  *active = active_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT SchematicBuilderRule::put_Active(VARIANT_BOOL active) {
  if (deleted_) return ReportDeleted();
  // Only VARIANT_TRUE, which is -1, switches the rule on: a caller passing 1 switches it off.
  const bool value = active == VARIANT_TRUE;
  // Setting the state it already has leaves the schema unmarked.
  if (value == active_) return S_OK;
  active_ = value;
  MarkModified();
  return S_OK;
}

HRESULT SchematicBuilderRule::get_OrderNumber(LONG* order) {
  if (deleted_) return ReportDeleted();
  if (!order) return E_POINTER;
  *order = order_;
  return S_OK;
}

HRESULT SchematicBuilderRule::get_Rule(IBuilderRuleComponent** component) {
  if (deleted_) return ReportDeleted();
  return component_.CopyTo(component);
}

HRESULT SchematicBuilderRule::putref_Rule(IBuilderRuleComponent* component) {
  if (deleted_) return ReportDeleted();
  // The component held so far is told before its reference is given up, while `component_` still
  // leads to it.
  DetachComponent();
  component_.Assign(component);
  MarkModified();
  return S_OK;
}

HRESULT SchematicBuilderRule::get_DiagramClass(ISchematicDiagramClass** diagramClass) {
  if (deleted_) return ReportDeleted();
  if (!diagramClass) return E_POINTER;
  *diagramClass = nullptr;
  if (!diagramClass_) return E_FAIL;
  // Asks the template's own unknown rather than an outer object's, so the template itself answers
  // even when it is aggregated.
  return diagramClass_->NonDelegatingUnknown()->QueryInterface(
      ISchematicDiagramClass::iid, reinterpret_cast<void**>(diagramClass));
}

HRESULT SchematicBuilderRule::Delete() {
  if (deleted_) return ReportDeleted();
  // Taken first: the release forgets the template.
  const ComPtr<ISchematicDataset> dataset = TemplateDataset();
  const HRESULT released = static_cast<ISchematicBuilderRuleImpl*>(this)->ReleaseRule();
  deleted_ = true;
  // MarkModified would do nothing here: it looks for the dataset through `diagramClass_`, which
  // ReleaseRule has set to null.
  if (dataset) dataset->put_SchemaModified(VARIANT_TRUE);
  return released;
}

// ---------------------------------------------------------------------------
// ISchematicBuilderRuleImpl

HRESULT SchematicBuilderRule::get_ID(LONG* id) {
  // Unlike the public methods this one does not test `deleted_`, so the id can still be read from
  // a deleted rule.
  if (!id) return E_POINTER;
  *id = id_;
  return S_OK;
}

// Neither tests for deletion nor marks the schema as modified, in contrast to put_Active.
HRESULT SchematicBuilderRule::put_OrderNumber(LONG order) {
  order_ = order;
  return S_OK;
}

HRESULT SchematicBuilderRule::ReleaseRule() {
  if (released_) return S_OK;
  // Set before the work is done, so a call that comes back in from the component or the template
  // returns at once instead of releasing twice.
  released_ = true;
  if (component_) {
    DetachComponent();
    component_.Reset();
  }
  // Forgotten before the template lets go of its hold, which may be the last
  // reference: nothing of the rule is touched after the removal.
  if (SchematicDiagramClass* diagramClass = std::exchange(diagramClass_, nullptr)) {
    diagramClass->RemoveBuilderRule(static_cast<ISchematicBuilderRule*>(this));
  }
  return S_OK;
}

}  // namespace orvo
