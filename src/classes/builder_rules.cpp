// The template's builder and its builder rules: the builder setter, the
// builder entry points passed on to the stored diagram table, and the rule
// list with its order numbers.
#include <cstdint>
#include <new>

#include "classes/schematic_builder_rule.h"
#include "classes/schematic_diagram_class.h"
#include "dataset/child_hold.h"
#include "dataset/dataset_helpers.h"
#include "dataset/enumerator_fill.h"
#include "dataset/schematic_dataset.h"
#include "frame/enumerators.h"
#include "helpers/design_mode.h"
#include "interfaces/enumerators.h"
#include "interfaces/table_layouts.h"

namespace orvo {
namespace {

// Order numbers at this value, or below 0, are left out of the enumeration.
constexpr LONG kUnlisted = INT32_MAX;

bool IsListable(LONG order) {
  return order >= 0 && order < kUnlisted;
}

ComPtr<ISchematicBuilderRuleImpl> ImplOf(IUnknown* rule) {
  ComPtr<ISchematicBuilderRuleImpl> impl;
  QueryInterfaceAs(rule, &impl);
  return impl;
}

LONG OrderOf(ISchematicBuilderRuleImpl* rule) {
  LONG order = -1;
  if (rule) rule->get_OrderNumber(&order);
  return order;
}

// A new rule whose construction reference `hold` takes; E_FAIL when none can be made.
HRESULT ConstructRule(ChildHold* hold, SchematicBuilderRule** made) {
  try {
    *made = new SchematicBuilderRule();
  } catch (...) {
    *made = nullptr;
    return E_FAIL;
  }
  *hold = ChildHold(static_cast<ISchematicChildReference*>(*made));
  return S_OK;
}

// Moves a rule's number one up or down; the ends of the range stay.
void Shift(ISchematicBuilderRuleImpl* rule, LONG order, int step) {
  if ((step > 0 && order == kUnlisted) || (step < 0 && order == INT32_MIN)) return;
  rule->put_OrderNumber(order + step);
}

bool IsSameRule(IUnknown* listed, IUnknown* rule) {
  return listed == rule || IsSameObject(listed, rule);
}

}  // namespace

// ---------------------------------------------------------------------------
// The builder

HRESULT SchematicDiagramClass::putref_SchematicBuilder(ISchematicBuilder* builder) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  DetachBuilder();
  builder_.Assign(builder);
  if (ComPtr<IDiagramBuilder> attached = builder_.As<IDiagramBuilder>()) {
    attached->AttachToTemplate(static_cast<ISchematicDiagramClass*>(this));
  }
  return S_OK;
}

template <class I, class Call>
HRESULT SchematicDiagramClass::PassToStoredBuilder(Call call) {
  ComPtr<IStoredDiagramTable> table;
  get_StoredDiagramTable(table.Put());
  if (!table) return E_FAIL;
  ComPtr<I> builder = table.As<I>();
  if (!builder) return E_FAIL;
  ComPtr<ISchematicDataset> dataset;
  if (Dataset()) QueryInterfaceAs(Dataset()->AsParent(), &dataset);
  ActivateDesignMode scope(dataset.Get());
  return call(builder.Get());
}

HRESULT SchematicDiagramClass::GenerateDiagram(BSTR name, IUnknown* sources, IUnknown* properties,
                                               IUnknown* progress, IUnknown* cancel,
                                               IUnknown** diagram) {
  return PassToStoredBuilder<ISchematicBuilder>([&](ISchematicBuilder* builder) {
    return builder->GenerateDiagram(name, sources, properties, progress, cancel, diagram);
  });
}

HRESULT SchematicDiagramClass::UpdateDiagram(IUnknown* diagram, IUnknown* properties,
                                             IUnknown* progress, IUnknown* cancel) {
  return PassToStoredBuilder<ISchematicBuilder>([&](ISchematicBuilder* builder) {
    return builder->UpdateDiagram(diagram, properties, progress, cancel);
  });
}

HRESULT SchematicDiagramClass::GenerateDiagram(BSTR name, IUnknown* sources, IUnknown* properties,
                                               IUnknown* environment, IUnknown* progress,
                                               IUnknown* cancel, IUnknown** diagram) {
  return PassToStoredBuilder<IGPSchematicBuilder>([&](IGPSchematicBuilder* builder) {
    return builder->GenerateDiagram(name, sources, properties, environment, progress, cancel,
                                    diagram);
  });
}

HRESULT SchematicDiagramClass::UpdateDiagram(IUnknown* diagram, IUnknown* properties,
                                             IUnknown* environment, IUnknown* progress,
                                             IUnknown* cancel) {
  return PassToStoredBuilder<IGPSchematicBuilder>([&](IGPSchematicBuilder* builder) {
    return builder->UpdateDiagram(diagram, properties, environment, progress, cancel);
  });
}

// ---------------------------------------------------------------------------
// Reading the rule list

HRESULT SchematicDiagramClass::OpenBuilderRuleTable(ComPtr<ITable>* table) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  table->Reset();
  if (!Dataset()) return E_UNEXPECTED;
  ComPtr<IStoredDataset> stored;
  if (FAILED(QueryInterfaceAs(Dataset()->Storage(), &stored)) || !stored) return E_FAIL;
  BString name;
  HRESULT hr = FormatOwnTableName(kBuilderRuleTablePrefix, name.Put());
  if (FAILED(hr)) return hr;
  hr = stored->OpenTable(name.Get(), table->Put());
  if (FAILED(hr)) return hr;
  return *table ? S_OK : E_FAIL;
}

HRESULT SchematicDiagramClass::LoadBuilderRules() {
  if (builderRulesLoaded_) return S_OK;
  // Read once, whatever happens: the list stays as it is for the template's
  // life, and is not written back unless every row gave its rule.
  builderRulesLoaded_ = true;
  ComPtr<ITable> table;
  HRESULT hr = OpenBuilderRuleTable(&table);
  if (FAILED(hr)) return hr;
  ComPtr<ICursor> cursor;
  hr = table->Search(nullptr, VARIANT_TRUE, cursor.Put());
  if (FAILED(hr)) return hr;
  if (!cursor) return E_FAIL;
  bool whole = true;
  ComPtr<IRow> row;
  HRESULT next = S_OK;
  while ((next = cursor->NextRow(row.Put())) == S_OK && row) {
    // A row that gives no rule fails alone.
    if (FAILED(AddBuilderRuleFromRow(row.Get()))) whole = false;
  }
  // A cursor that failed before the end has rows it never gave.
  builderRulesComplete_ = whole && SUCCEEDED(next);
  return S_OK;
}

HRESULT SchematicDiagramClass::AddBuilderRuleFromRow(IRow* row) {
  // The construction reference becomes the list's hold, or is dropped.
  ChildHold hold;
  SchematicBuilderRule* made = nullptr;
  HRESULT hr = ConstructRule(&hold, &made);
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicDataset> dataset;
  if (Dataset()) QueryInterfaceAs(Dataset()->AsParent(), &dataset);
  made->put_Parent(dataset.Get());
  hr = made->Load(this, row);
  if (SUCCEEDED(hr)) hr = AppendBuilderRule(static_cast<ISchematicBuilderRule*>(made));
  if (SUCCEEDED(hr)) (void)hold.Detach();
  return hr;
}

HRESULT SchematicDiagramClass::AppendBuilderRule(ISchematicBuilderRule* rule) {
  if (!rule) return E_FAIL;
  ComPtr<ISchematicChildReference> child;
  if (FAILED(QueryInterfaceAs(rule, &child)) || !child) return E_FAIL;
  return builderRules_.Add(child.Get()) ? S_OK : E_OUTOFMEMORY;
}

std::vector<ComPtr<ISchematicBuilderRule>> SchematicDiagramClass::OrderedBuilderRules(
    bool withLeftOut) {
  struct Listed {
    ISchematicChildReference* rule;
    LONG order;
    bool taken;
  };
  std::vector<Listed> listed;
  for (ISchematicChildReference* rule : builderRules_)
    listed.push_back({rule, OrderOf(ImplOf(rule).Get()), false});
  std::vector<ComPtr<ISchematicBuilderRule>> ordered;
  auto take = [&](Listed& entry) {
    entry.taken = true;
    ComPtr<ISchematicBuilderRule> rule;
    QueryInterfaceAs(entry.rule, &rule);
    if (rule) ordered.push_back(std::move(rule));
  };
  // Each round takes the first rule of the smallest number above the last one.
  for (LONG last = -1;;) {
    Listed* next = nullptr;
    for (Listed& entry : listed) {
      if (entry.order > last && IsListable(entry.order) && (!next || entry.order < next->order)) {
        next = &entry;
      }
    }
    if (!next) break;
    last = next->order;
    take(*next);
  }
  if (withLeftOut) {
    for (Listed& entry : listed)
      if (!entry.taken) take(entry);
  }
  return ordered;
}

HRESULT SchematicDiagramClass::get_SchematicBuilderRules(IEnumSchematicBuilderRule** rules) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!rules) return E_POINTER;
  *rules = nullptr;
  HRESULT hr = LoadBuilderRules();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    return HandOutEnumerator<IEnumSchematicBuilderRule, ISchematicBuilderRule,
                             EnumSchematicBuilderRules::kPageBits>(OrderedBuilderRules(false),
                                                                   rules);
  });
}

HRESULT SchematicDiagramClass::get_SchematicBuilderRuleCount(LONG* count) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!count) return E_POINTER;
  HRESULT hr = LoadBuilderRules();
  if (FAILED(hr)) return hr;
  *count = builderRules_.Count();
  return S_OK;
}

HRESULT SchematicDiagramClass::GetRulesToStore(VARIANT_BOOL* complete,
                                               IEnumSchematicBuilderRule** rules) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!complete || !rules) return E_POINTER;
  *complete = VARIANT_FALSE;
  *rules = nullptr;
  LoadBuilderRules();
  *complete = builderRulesComplete_ ? VARIANT_TRUE : VARIANT_FALSE;
  return Guarded([&] {
    return HandOutEnumerator<IEnumSchematicBuilderRule, ISchematicBuilderRule,
                             EnumSchematicBuilderRules::kPageBits>(OrderedBuilderRules(true),
                                                                   rules);
  });
}

// ---------------------------------------------------------------------------
// Editing the rule list

HRESULT SchematicDiagramClass::NewBuilderRule(LONG order, ComPtr<ISchematicBuilderRule>* rule) {
  // A rule made here has no parent: the construction reference is the list's.
  ChildHold hold;
  SchematicBuilderRule* made = nullptr;
  HRESULT hr = ConstructRule(&hold, &made);
  if (FAILED(hr)) return hr;
  made->Link(this, order);
  hr = AppendBuilderRule(static_cast<ISchematicBuilderRule*>(made));
  if (FAILED(hr)) return hr;
  rule->Assign(static_cast<ISchematicBuilderRule*>(made));
  (void)hold.Detach();
  return S_OK;
}

HRESULT SchematicDiagramClass::CreateSchematicBuilderRule(ISchematicBuilderRule** rule) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!rule) return E_POINTER;
  *rule = nullptr;
  HRESULT hr = LoadBuilderRules();
  if (FAILED(hr)) return hr;
  // After the greatest number below the end of the range, so no number overflows.
  LONG greatest = 0;
  for (ISchematicChildReference* listed : builderRules_) {
    const LONG order = OrderOf(ImplOf(listed).Get());
    if (order < kUnlisted && order > greatest) greatest = order;
  }
  ComPtr<ISchematicBuilderRule> made;
  hr = NewBuilderRule(greatest + 1, &made);
  if (FAILED(hr)) return hr;
  if (Dataset()) Dataset()->put_SchemaModified(VARIANT_TRUE);
  *rule = made.Detach();
  return S_OK;
}

HRESULT SchematicDiagramClass::InsertSchematicBuilderRule(LONG order,
                                                          ISchematicBuilderRule** rule) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!rule) return E_POINTER;
  *rule = nullptr;
  if (!IsListable(order)) return E_INVALIDARG;
  HRESULT hr = LoadBuilderRules();
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicBuilderRule> made;
  hr = NewBuilderRule(order, &made);
  if (FAILED(hr)) return hr;
  // Renumbered only once the new rule is in, so a failure leaves no gap.
  for (ISchematicChildReference* listed : builderRules_) {
    if (IsSameRule(listed, made.Get())) continue;
    ComPtr<ISchematicBuilderRuleImpl> other = ImplOf(listed);
    const LONG at = OrderOf(other.Get());
    if (other && at >= order) Shift(other.Get(), at, +1);
  }
  if (Dataset()) Dataset()->put_SchemaModified(VARIANT_TRUE);
  *rule = made.Detach();
  return S_OK;
}

HRESULT SchematicDiagramClass::MoveSchematicBuilderRule(ISchematicBuilderRule* rule, LONG order) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!rule) return E_FAIL;
  if (!IsListable(order)) return E_INVALIDARG;
  HRESULT hr = LoadBuilderRules();
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicBuilderRuleImpl> moved = ImplOf(rule);
  if (!moved) return E_NOINTERFACE;
  LONG from = -1;
  hr = rule->get_OrderNumber(&from);
  if (FAILED(hr)) return hr;
  if (from == order) return S_OK;
  const LONG low = from < order ? from : order;
  const LONG high = from < order ? order : from;
  const int step = from < order ? -1 : +1;
  for (ISchematicChildReference* listed : builderRules_) {
    if (IsSameRule(listed, rule)) continue;
    ComPtr<ISchematicBuilderRuleImpl> other = ImplOf(listed);
    const LONG at = OrderOf(other.Get());
    if (other && at >= low && at <= high) Shift(other.Get(), at, step);
  }
  moved->put_OrderNumber(order);
  if (Dataset()) Dataset()->put_SchemaModified(VARIANT_TRUE);
  return S_OK;
}

HRESULT SchematicDiagramClass::RemoveBuilderRule(ISchematicBuilderRule* rule) {
  if (!rule) return S_OK;
  // Held for the walk: the list's hold may be the rule's last reference.
  const ComPtr<ISchematicBuilderRule> held(rule);
  const LONG removed = OrderOf(ImplOf(rule).Get());
  for (int32_t index = 0; index < builderRules_.Count();) {
    ISchematicChildReference* listed = builderRules_[index];
    if (IsSameRule(listed, rule)) {
      builderRules_.RemoveAt(index);
      listed->ReleaseWithoutParent();
      continue;
    }
    ComPtr<ISchematicBuilderRuleImpl> other = ImplOf(listed);
    const LONG at = OrderOf(other.Get());
    if (other && at >= removed) Shift(other.Get(), at, -1);
    ++index;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Termination

// A rule read from the rule table keeps the dataset as its parent to the end:
// a client that holds it past the template's deletion took its references on
// the dataset and gives them back there when it lets the rule go. (When the
// dataset itself goes no client holds a rule, and its count stays pinned while
// it lets its children go.)
void SchematicDiagramClass::ReleaseBuilderRules() {
  for (int32_t rounds = builderRules_.Count(); rounds > 0 && builderRules_.Count() > 0; --rounds) {
    ISchematicChildReference* first = builderRules_[0];
    if (ComPtr<ISchematicBuilderRuleImpl> rule = ImplOf(first)) rule->ReleaseRule();
    // A rule that did not leave by its own release still goes.
    if (builderRules_.Count() > 0 && builderRules_[0] == first) {
      builderRules_.RemoveAt(0);
      first->ReleaseWithoutParent();
    }
  }
  builderRules_.Free();
}

}  // namespace orvo
