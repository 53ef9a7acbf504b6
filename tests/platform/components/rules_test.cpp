// The rule components a diagram tells when it loads and when it reduces: the
// platform's own, which change nothing, and the recording doubles that take
// their place in tests.
#include <gtest/gtest.h>

#include "com/class_table.h"
#include "com/com_object.h"
#include "com/com_ptr.h"
#include "components/reduction_rule.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "interfaces/diagram.h"
#include "interfaces/outside_components.h"
#include "support/components/rule_doubles.h"
#include "support/dataset/interface_stubs.h"

namespace components_test {
namespace {

// Made as a diagram makes its rules: in any class context, then run.
template <class I>
ComPtr<I> CreateRule(const CLSID& clsid) {
  ComPtr<IUnknown> created;
  EXPECT_EQ(QvCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid, created.PutVoid()), S_OK);
  // EXPECT_EQ lets the function go on after a failure, so a null must leave here before OleRun
  // gets it.
  if (!created) return {};
  EXPECT_EQ(OleRun(created.Get()), S_OK);
  return created.As<I>();
}

// A diagram that is no more than an identity: the tests pass its pointer and compare it. StubOf
// stands in for the interface's methods, and an interface other than IMireloDiagram is left to
// Unknown.
class Diagram final : public orvo::Unknown, public orvo::testing::StubOf<Diagram, IMireloDiagram> {
 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloDiagram>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

ComPtr<IMireloDiagram> NewDiagram() {
  ComPtr<IMireloDiagram> diagram;
  diagram.Attach(new Diagram());
  return diagram;
}

// A feature whose name, or whose refusal to tell it, is fixed when it is made. The doubles'
// journal holds names as text, and this lets a test choose what lands there.
class NamedFeature final : public orvo::Unknown,
                           public orvo::testing::StubOf<NamedFeature, IMireloFeature> {
 public:
  explicit NamedFeature(std::u16string_view name, HRESULT nameAnswer = S_OK)
      : name_(name), nameAnswer_(nameAnswer) {}
  HRESULT get_Name(BSTR* name) override {
    // A refusal returns before the copy, so the caller's pointer is left untouched.
    if (FAILED(nameAnswer_)) return nameAnswer_;
    return name_.CopyTo(name);
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeature>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  BString name_;
  HRESULT nameAnswer_;
};

ComPtr<IMireloFeature> Feature(std::u16string_view name, HRESULT nameAnswer = S_OK) {
  ComPtr<IMireloFeature> feature;
  feature.Attach(new NamedFeature(name, nameAnswer));
  return feature;
}

// Real arguments and nulls get the same S_OK, which shows that these rules do not depend on what
// they are given.
TEST(PlatformRules, AnswerEveryCallWithSOkAndAReductionRuleAnswersBothInterfaces) {
  ComPtr<IMireloDiagram> diagram = NewDiagram();
  ComPtr<IMireloFeature> removed = Feature(u"N");
  ComPtr<IMireloFeature> surviving = Feature(u"A");

  ComPtr<IReductionRule> reduction = CreateRule<IReductionRule>(CLSID_ReductionRule);
  ASSERT_TRUE(reduction);
  EXPECT_EQ(reduction->OnDiagramLoaded(diagram.Get(), 5), S_OK);
  EXPECT_EQ(reduction->OnDiagramLoaded(nullptr, 0), S_OK);
  // The reduction half is reached by querying the same object, not by creating a second one.
  ComPtr<IReductionRuleReduction> replacing = reduction.As<IReductionRuleReduction>();
  ASSERT_TRUE(replacing);
  EXPECT_EQ(replacing->OnElementReplaced(removed.Get(), surviving.Get()), S_OK);
  EXPECT_EQ(replacing->OnElementReplaced(nullptr, nullptr), S_OK);

  ComPtr<IDiagramLoadRule> load = CreateRule<IDiagramLoadRule>(CLSID_DiagramLoadRule);
  ASSERT_TRUE(load);
  EXPECT_EQ(load->OnDiagramLoaded(diagram.Get(), 1), S_OK);
  EXPECT_EQ(load->OnEditStopped(nullptr, diagram.Get()), S_OK);
  // Both kinds of rule have OnDiagramLoaded, yet a load rule must not pass for a reduction rule.
  EXPECT_FALSE(load.As<IReductionRule>());
}

// The doubles are set up before any rule is created, since CreateRule gets whatever the class
// serves at that moment.
TEST(RuleDoubles, RecordEveryCallOfBothRulesInOrderAndFailWhereTheyAreTold) {
  RuleDoubles rules;
  // A failure is keyed by class and method: OnDiagramLoaded of the same rule still answers S_OK
  // below.
  rules.Fail("ReductionRule.OnElementReplaced", E_ACCESSDENIED);
  rules.Fail("DiagramLoadRule.OnEditStopped", E_UNEXPECTED);
  ComPtr<IMireloDiagram> diagram = NewDiagram();
  ComPtr<IMireloFeature> removed = Feature(u"N");
  ComPtr<IMireloFeature> surviving = Feature(u"A", E_FAIL);  // gives no name

  ComPtr<IReductionRule> reduction = CreateRule<IReductionRule>(CLSID_ReductionRule);
  ComPtr<IDiagramLoadRule> load = CreateRule<IDiagramLoadRule>(CLSID_DiagramLoadRule);
  ASSERT_TRUE(reduction && load);
  ComPtr<IReductionRuleReduction> replacing = reduction.As<IReductionRuleReduction>();
  ASSERT_TRUE(replacing);

  EXPECT_EQ(reduction->OnDiagramLoaded(diagram.Get(), 5), S_OK);
  EXPECT_EQ(load->OnDiagramLoaded(diagram.Get(), 5), S_OK);
  EXPECT_EQ(replacing->OnElementReplaced(removed.Get(), surviving.Get()), E_ACCESSDENIED);
  EXPECT_EQ(replacing->OnElementReplaced(nullptr, removed.Get()), E_ACCESSDENIED);
  EXPECT_EQ(load->OnEditStopped(nullptr, diagram.Get()), E_UNEXPECTED);

  IUnknown* d = diagram.Get();
  // Each entry starts with the number of the rule in order of creation: 1 for the reduction rule,
  // 2 for the load rule. Calls told to fail are listed too. A feature that refuses its name and a
  // null feature both leave an empty text, so the pointer tells them apart.
  const std::vector<RuleCall> expected = {
      {1, "ReductionRule.OnDiagramLoaded", d, nullptr, 5, u"", u""},
      {2, "DiagramLoadRule.OnDiagramLoaded", d, nullptr, 5, u"", u""},
      {1, "ReductionRule.OnElementReplaced", removed.Get(), surviving.Get(), 0, u"N", u""},
      {1, "ReductionRule.OnElementReplaced", nullptr, removed.Get(), 0, u"", u"N"},
      {2, "DiagramLoadRule.OnEditStopped", nullptr, d, 0, u"", u""},
  };
  EXPECT_EQ(rules.Journal(), expected);
  // Three interface pointers are held but two objects were made, as querying makes none.
  EXPECT_EQ(rules.Made(), 2);
}

TEST(RuleDoubles, AReductionRuleCanRefuseItsReductionInterface) {
  RuleDoubles rules;
  rules.RefuseReductionInterface();
  ComPtr<IReductionRule> reduction = CreateRule<IReductionRule>(CLSID_ReductionRule);
  ASSERT_TRUE(reduction);
  EXPECT_FALSE(reduction.As<IReductionRuleReduction>());
  EXPECT_EQ(reduction->OnDiagramLoaded(nullptr, 1), S_OK);
  // The refused query leaves no entry; the journal holds the method call alone.
  EXPECT_EQ(rules.Operations(), std::vector<std::string>{"ReductionRule.OnDiagramLoaded"});
}

TEST(RuleDoubles, ScopesNestAndTheOuterScopeServesAgainWhenTheInnerEnds) {
  RuleDoubles outer;
  {
    RuleDoubles inner;
    // The rule is a temporary and may be gone after this statement; its call is still read from
    // the scope below.
    CreateRule<IDiagramLoadRule>(CLSID_DiagramLoadRule)->OnDiagramLoaded(nullptr, 1);
    EXPECT_EQ(inner.Journal().size(), 1u);
  }
  CreateRule<IDiagramLoadRule>(CLSID_DiagramLoadRule)->OnDiagramLoaded(nullptr, 7);
  // A size of one shows that the call made inside the inner scope did not reach the outer journal,
  // and mode 7 tells which call did.
  ASSERT_EQ(outer.Journal().size(), 1u);
  EXPECT_EQ(outer.Journal()[0].loadMode, 7);
}

}  // namespace
}  // namespace components_test
