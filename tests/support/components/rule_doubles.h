// Recording doubles of the two rule components a diagram tells: the
// ReductionRule (both its interfaces) and the DiagramLoadRule.
//
// While a RuleDoubles scope lives, both class identifiers make doubles that
// write every call, in order, into the scope's one journal and answer S_OK or
// the failure the test sets for that operation. A reduction rule can be made to
// refuse its reduction interface, as a rule written for loads alone would:
//
//   RuleDoubles rules;
//   rules.Fail("DiagramLoadRule.OnDiagramLoaded", E_FAIL);
//   ... a diagram loads in mode 5 ...
//   EXPECT_EQ(rules.Journal()[0].operation, "ReductionRule.OnDiagramLoaded");
//   EXPECT_EQ(rules.Journal()[0].loadMode, 5);
//
// A test that needs a rule missing altogether puts a ScopedFailingClass over
// its identifier.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/com_object.h"
#include "com/text.h"
#include "components/reduction_rule.h"
#include "interfaces/diagram.h"
#include "interfaces/features.h"
#include "interfaces/outside_components.h"
#include "support/components/double_scope.h"
#include "support/components/scoped_class.h"

namespace components_test {

struct RuleCall {
  int serial;             // which rule: 1 for the first made under the scope, of either class
  std::string operation;  // "ReductionRule.OnDiagramLoaded", "ReductionRule.OnElementReplaced",
                          // "DiagramLoadRule.OnDiagramLoaded", "DiagramLoadRule.OnEditStopped"
  IUnknown* first;        // the diagram, or the removed feature; uncounted, as given
  IUnknown* second;       // the surviving feature, or the edit context; else null
  LONG loadMode;          // of OnDiagramLoaded; else 0
  // The names of the two features of OnElementReplaced, as they were at the call
  // (empty for a null feature or one that gives no name).
  std::u16string firstName;
  std::u16string secondName;
  bool operator==(const RuleCall&) const = default;
};

struct RuleScript {
  std::map<std::string, HRESULT> failures;  // by operation, as the journal names it
  bool reductionInterface = true;
  std::vector<RuleCall> journal;
  int made = 0;
};

class RuleDoubles;

namespace rule_detail {

// What both doubles share: the scope's script, their serial and the journal.
class Recorder {
 public:
  Recorder();

 protected:
  HRESULT Told(const char* operation, IUnknown* first, IUnknown* second, LONG loadMode) {
    return Told({serial_, operation, first, second, loadMode, {}, {}});
  }
  HRESULT Told(RuleCall call) {
    script_->journal.push_back(call);
    const auto failure = script_->failures.find(call.operation);
    return failure == script_->failures.end() ? S_OK : failure->second;
  }
  static std::u16string NameOf(IMireloFeature* feature) {
    BSTR name = nullptr;
    if (!feature || FAILED(feature->get_Name(&name))) return {};
    std::u16string text(com::View(name));
    SysFreeString(name);
    return text;
  }

  std::shared_ptr<RuleScript> script_;
  int serial_;
};

}  // namespace rule_detail

class RecordingReductionRule final : public com::Object<RecordingReductionRule, IReductionRule>,
                                     private rule_detail::Recorder {
 public:
  HRESULT OnDiagramLoaded(IMireloDiagram* diagram, LONG loadMode) override {
    return Told("ReductionRule.OnDiagramLoaded", diagram, nullptr, loadMode);
  }

 protected:
  // The reduction interface, answered unless the script refuses it.
  HRESULT QueryOther(REFIID riid, void** object) override {
    if (!(riid == IReductionRuleReduction::iid) || !script_->reductionInterface) {
      return E_NOINTERFACE;
    }
    *object = static_cast<IReductionRuleReduction*>(&reduction_);
    AddRef();
    return S_OK;
  }

 private:
  struct Reduction final : IReductionRuleReduction {
    explicit Reduction(RecordingReductionRule* owner) : owner(owner) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
      return owner->QueryInterface(riid, object);
    }
    ULONG AddRef() override { return owner->AddRef(); }
    ULONG Release() override { return owner->Release(); }
    HRESULT OnElementReplaced(IMireloFeature* removed, IMireloFeature* surviving) override {
      return owner->Told({owner->serial_, "ReductionRule.OnElementReplaced", removed, surviving, 0,
                          NameOf(removed), NameOf(surviving)});
    }
    RecordingReductionRule* owner;
  };

  Reduction reduction_{this};
};

class RecordingDiagramLoadRule final
    : public com::Object<RecordingDiagramLoadRule, IDiagramLoadRule>,
      private rule_detail::Recorder {
 public:
  HRESULT OnDiagramLoaded(IMireloDiagram* diagram, LONG loadMode) override {
    return Told("DiagramLoadRule.OnDiagramLoaded", diagram, nullptr, loadMode);
  }
  HRESULT OnEditStopped(IMireloDiagram* diagram, IUnknown* editContext) override {
    return Told("DiagramLoadRule.OnEditStopped", diagram, editContext, 0);
  }
};

class RuleDoubles : public DoubleScope<RuleScript> {
 public:
  void Fail(const std::string& operation, HRESULT failure) { Get().failures[operation] = failure; }
  // From now on, reduction rules answer only IReductionRule.
  void RefuseReductionInterface() { Get().reductionInterface = false; }

  const std::vector<RuleCall>& Journal() const { return Get().journal; }
  // The operations of the journal, in order.
  std::vector<std::string> Operations() const {
    std::vector<std::string> operations;
    for (const RuleCall& call : Get().journal)
      operations.push_back(call.operation);
    return operations;
  }
  void ClearJournal() { Get().journal.clear(); }
  int Made() const { return Get().made; }

 private:
  orvo::testing::ScopedClass<RecordingReductionRule> reductionRule_{CLSID_ReductionRule};
  orvo::testing::ScopedClass<RecordingDiagramLoadRule> loadRule_{CLSID_DiagramLoadRule};
};

inline rule_detail::Recorder::Recorder()
    : script_(RuleDoubles::Current()), serial_(++script_->made) {}

}  // namespace components_test
