// The builder and the builder rules of a template: the builder setter, the
// entry points passed on to the stored diagram table, the rule list with its
// order numbers, and rules that outlive their template.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classes/library_class_fixture.h"
#include "interfaces/error_codes.h"
#include "support/components/rule_component_doubles.h"

namespace orvo::testing {
namespace {

using components_test::BuilderDouble;
using components_test::CLSID_BuilderDouble;

// Drives a diagram template through its rule list, its rules and its builder interfaces, and
// checks the answers, the order numbers and whether the dataset was marked modified. The fixture
// makes a new template for each test, and its helpers turn the COM rule list into plain vectors
// and numbers. The modified mark is state shared by the steps of a test: TakeModified reads it and
// clears it, so it also has to run before a step under test to drop earlier marks. The later tests
// delete a rule or its template while references remain, and follow builder calls into a table
// double that logs them.
constexpr LONG kEnd = INT32_MAX;
constexpr LONG kBottom = INT32_MIN;

// The result of the getter is ignored; if it fails without writing, -100 comes back, a number no
// case here expects, so the comparison fails.
LONG OrderOf(ISchematicBuilderRule* rule) {
  LONG order = -100;
  rule->get_OrderNumber(&order);
  return order;
}

class BuilderRulesTest : public LibraryClassTest {
 protected:
  void SetUp() override {
    LibraryClassTest::SetUp();
    // The 4 is the key under which the entry point test later puts its table into the storage's
    // diagramTables.
    network_ = NewTemplate(u"Network", 4);
    // Making the template may leave the dataset marked; clearing it here lets a test's first
    // TakeModified speak for the test's own steps.
    TakeModified();
  }
  ComPtr<ISchematicBuilderRuleContainer> Rules() {
    return As<ISchematicBuilderRuleContainer>(network_);
  }
  ComPtr<ISchematicBuilderRuleContainerEdit> Edit() {
    return As<ISchematicBuilderRuleContainerEdit>(network_);
  }
  // New rules numbered as given, in list order.
  std::vector<ComPtr<ISchematicBuilderRule>> MakeRules(const std::vector<LONG>& orders) {
    // CreateSchematicBuilderRule picks a number itself, so each rule is renumbered through the
    // Impl interface. That setter takes the number as given and shifts no other rule, which is how
    // starts such as 2, 2 or -1, -5 can be built.
    std::vector<ComPtr<ISchematicBuilderRule>> rules;
    for (LONG order : orders) {
      ComPtr<ISchematicBuilderRule> rule;
      EXPECT_EQ(Edit()->CreateSchematicBuilderRule(rule.Put()), S_OK);
      EXPECT_EQ(As<ISchematicBuilderRuleImpl>(rule.Get())->put_OrderNumber(order), S_OK);
      rules.push_back(rule);
    }
    // Creating and numbering the rules must not count as a change made by the operation under
    // test.
    TakeModified();
    return rules;
  }
  std::vector<ComPtr<ISchematicBuilderRule>> Enumerated() {
    std::vector<ComPtr<ISchematicBuilderRule>> listed;
    ComPtr<IEnumSchematicBuilderRule> rules;
    EXPECT_EQ(Rules()->get_SchematicBuilderRules(rules.Put()), S_OK);
    ComPtr<ISchematicBuilderRule> rule;
    // A failed getter leaves the enumerator null; the check then gives an empty list instead of a
    // call through null.
    while (rules && rules->Next(rule.Put()) == S_OK)
      listed.push_back(rule);
    return listed;
  }
  LONG Count() {
    LONG count = -1;
    EXPECT_EQ(Rules()->get_SchematicBuilderRuleCount(&count), S_OK);
    return count;
  }

  // A plain pointer that holds no reference: a test that deletes the template has to reset it.
  SchematicDiagramClass* network_ = nullptr;
};

// Runs one edit per row on a template that starts without rules, then compares the numbers, the
// count and the modified mark. The vector of rules mirrors the template's list, so each operation
// has to update it along with the list.
TEST_F(BuilderRulesTest, EditsKeepTheOrderNumbers) {
  using Rules = std::vector<ComPtr<ISchematicBuilderRule>>;
  using Editor = ISchematicBuilderRuleContainerEdit;
  struct Case {
    const char* what;
    std::vector<LONG> start;
    std::function<HRESULT(Editor*, Rules&)> operation;
    HRESULT expected;
    // The numbers of the rules in list order afterwards; a new rule comes last.
    std::vector<LONG> numbers;
  };
  // An insert raises the numbers at or above the new one by one: 2 into 1, 2, 3 turns 2 and 3 into
  // 3 and 4. A rule at kEnd cannot go higher and stays. Numbers below 0 and kEnd itself are
  // refused; nothing is appended then, so the count check proves that the list did not grow.
  auto insert = [](LONG order) {
    return [order](Editor* edit, Rules& rules) {
      ComPtr<ISchematicBuilderRule> made;
      const HRESULT hr = edit->InsertSchematicBuilderRule(order, made.Put());
      if (made) rules.push_back(made);
      return hr;
    };
  };
  // A move works out like a delete followed by an insert. With 3, 3, 5 and the second rule moved
  // to 5, taking it out lowers the others to 2 and 4, and neither reaches 5, so the result is 2,
  // 5, 4. Moving a rule to its own number succeeds, changes no number and leaves the dataset
  // unmarked.
  auto move = [](size_t index, LONG order) {
    return [index, order](Editor* edit, Rules& rules) {
      return edit->MoveSchematicBuilderRule(rules[index].Get(), order);
    };
  };
  // A new rule gets the highest number plus one, counted from 0 at least: 1, 2, 5 gives 6, while
  // -1, -5 gives 1. A rule at kEnd is passed over, since one more would overflow, so kEnd, 1 gives
  // 2.
  auto create = [](Editor* edit, Rules& rules) {
    ComPtr<ISchematicBuilderRule> made;
    const HRESULT hr = edit->CreateSchematicBuilderRule(made.Put());
    if (made) rules.push_back(made);
    return hr;
  };
  // A delete lowers the numbers at or above the removed one, equal ones included: without the
  // first rule, 2, 2, 3 becomes 1, 2. A rule at kBottom cannot go lower and stays. The entry
  // leaves the vector too, or its number would be compared and the cleanup would delete it twice.
  auto remove = [](size_t index) {
    return [index](Editor*, Rules& rules) {
      const HRESULT hr = rules[index]->Delete();
      rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(index));
      return hr;
    };
  };
  const Case cases[] = {
      {"insert in the middle", {1, 2, 3}, insert(2), S_OK, {1, 3, 4, 2}},
      {"insert at 0", {1, 2, 3}, insert(0), S_OK, {2, 3, 4, 0}},
      {"insert over repeated numbers", {2, 2}, insert(2), S_OK, {3, 3, 2}},
      {"insert below 0", {1, 2}, insert(-1), E_INVALIDARG, {1, 2}},
      {"insert at the end of the range", {1, 2}, insert(kEnd), E_INVALIDARG, {1, 2}},
      {"insert before a rule at the end", {1, kEnd}, insert(1), S_OK, {2, kEnd, 1}},
      {"move the last first", {1, 2, 3, 4}, move(3, 1), S_OK, {2, 3, 4, 1}},
      {"move the first last", {1, 2, 3}, move(0, 3), S_OK, {3, 1, 2}},
      {"move to its own number", {1, 2, 3}, move(1, 2), S_OK, {1, 2, 3}},
      {"move among repeated numbers", {3, 3, 5}, move(1, 5), S_OK, {2, 5, 4}},
      {"move below 0", {1, 2}, move(0, -1), E_INVALIDARG, {1, 2}},
      {"move to the end of the range", {1, 2}, move(0, kEnd), E_INVALIDARG, {1, 2}},
      {"move a rule at the end", {kEnd, 1}, move(0, 1), S_OK, {1, 2}},
      {"move beside a rule at the bottom", {kBottom, kBottom}, move(0, 1), S_OK, {1, kBottom}},
      {"create on none", {}, create, S_OK, {1}},
      {"create on 1, 2, 5", {1, 2, 5}, create, S_OK, {1, 2, 5, 6}},
      {"create on repeated numbers", {2, 2}, create, S_OK, {2, 2, 3}},
      {"create on negative numbers", {-1, -5}, create, S_OK, {-1, -5, 1}},
      {"create beside a rule at the end", {kEnd, 1}, create, S_OK, {kEnd, 1, 2}},
      {"delete the middle rule", {1, 2, 3}, remove(1), S_OK, {1, 2}},
      {"delete one of repeated numbers", {2, 2, 3}, remove(0), S_OK, {1, 2}},
      {"delete beside a rule at the bottom", {kBottom, kBottom}, remove(0), S_OK, {kBottom}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rules rules = MakeRules(c.start);
    EXPECT_EQ(c.operation(Edit().Get(), rules), c.expected);
    std::vector<LONG> numbers;
    for (const ComPtr<ISchematicBuilderRule>& rule : rules)
      numbers.push_back(OrderOf(rule.Get()));
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(Count(), static_cast<LONG>(rules.size()));
    // A refused edit marks nothing; any other marks the dataset.
    EXPECT_EQ(TakeModified(), SUCCEEDED(c.expected) && c.numbers != c.start);
    // The cases share one template, so each has to leave it without rules. The marks these
    // deletions set are cleared by MakeRules in the next case.
    for (const ComPtr<ISchematicBuilderRule>& rule : rules)
      rule->Delete();
    EXPECT_EQ(Count(), 0);
  }
}

// By index the rules have the numbers 2, 2, -1, kEnd, 0 and 1. The enumeration goes by number and
// gives indexes 4, 5 and 0; the second 2, the negative number and kEnd are left out, though the
// count includes them.
TEST_F(BuilderRulesTest, TheEnumerationGivesEachNumberOnce) {
  const auto rules = MakeRules({2, 2, -1, kEnd, 0, 1});
  EXPECT_EQ(Count(), 6);
  const auto listed = Enumerated();
  // An assertion, because the lines after it index three entries.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].Get(), rules[4].Get());
  EXPECT_EQ(listed[1].Get(), rules[5].Get());
  // Of two rules of one number the first in the list wins.
  EXPECT_EQ(listed[2].Get(), rules[0].Get());
  // The save reads every rule: the enumerated ones, then the others in list order.
  VARIANT_BOOL complete = VARIANT_FALSE;
  ComPtr<IEnumSchematicBuilderRule> all;
  ASSERT_EQ(As<ISchematicBuilderRuleListImpl>(network_)->GetRulesToStore(&complete, all.Put()),
            S_OK);
  EXPECT_EQ(complete, VARIANT_TRUE);
  // Plain pointers are enough here, as the vector made at the start holds a reference to each rule
  // throughout.
  std::vector<ISchematicBuilderRule*> order;
  ComPtr<ISchematicBuilderRule> rule;
  while (all->Next(rule.Put()) == S_OK)
    order.push_back(rule.Get());
  EXPECT_EQ(order, (std::vector<ISchematicBuilderRule*>{rules[4].Get(), rules[5].Get(),
                                                        rules[0].Get(), rules[1].Get(),
                                                        rules[2].Get(), rules[3].Get()}));
}

TEST_F(BuilderRulesTest, ARuleMarksItsTemplatesDatasetWhenItChanges) {
  // Declared before the rule and the component, so it is destroyed after them.
  components_test::RuleComponentDoubles components;
  ComPtr<ISchematicBuilderRule> rule = MakeRules({1})[0];
  VARIANT_BOOL active = VARIANT_FALSE;
  EXPECT_EQ(rule->get_Active(&active), S_OK);
  EXPECT_EQ(active, VARIANT_TRUE);
  EXPECT_EQ(rule->put_Active(VARIANT_TRUE), S_OK);
  // A new rule is active already, so setting the same value is no change and leaves no mark.
  EXPECT_FALSE(TakeModified());
  // Anything but VARIANT_TRUE is inactive.
  EXPECT_EQ(rule->put_Active(1), S_OK);
  EXPECT_TRUE(TakeModified());
  rule->get_Active(&active);
  EXPECT_EQ(active, VARIANT_FALSE);
  ComPtr<IBuilderRuleComponent> component;
  ASSERT_EQ(QvCreateInstance(components_test::CLSID_SetupRuleComponentDouble, &component), S_OK);
  EXPECT_EQ(rule->putref_Rule(component.Get()), S_OK);
  EXPECT_TRUE(TakeModified());
  // The component already held is detached and kept.
  EXPECT_EQ(rule->putref_Rule(component.Get()), S_OK);
  ComPtr<IBuilderRuleComponent> held;
  EXPECT_EQ(rule->get_Rule(held.Put()), S_OK);
  EXPECT_EQ(held.Get(), component.Get());
  // The single entry comes from the second putref_Rule; the first found no component to detach.
  EXPECT_EQ(components.Journal(), (std::vector<std::string>{"1:DetachRule"}));
  ComPtr<ISchematicDiagramClass> owner;
  EXPECT_EQ(rule->get_DiagramClass(owner.Put()), S_OK);
  EXPECT_EQ(owner.Get(), Public(network_));
  // Deleted: released once, its component detached, the dataset marked.
  TakeModified();
  EXPECT_EQ(rule->Delete(), S_OK);
  EXPECT_TRUE(TakeModified());
  EXPECT_EQ(components.Journal(), (std::vector<std::string>{"1:DetachRule", "1:DetachRule"}));
  // Once deleted, the public interface answers SCH_E_OBJECT_DELETED, while the Impl calls below
  // still succeed: the ID reads -2 and a number can be set.
  EXPECT_EQ(rule->get_Active(&active), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(rule->Delete(), SCH_E_OBJECT_DELETED);
  ComPtr<ISchematicBuilderRuleImpl> impl = As<ISchematicBuilderRuleImpl>(rule.Get());
  LONG id = 0;
  EXPECT_EQ(impl->get_ID(&id), S_OK);
  EXPECT_EQ(id, -2);
  EXPECT_EQ(impl->put_OrderNumber(7), S_OK);
  // A release after the deletion succeeds but does nothing more: the journal keeps its two
  // entries, so the component is not detached a third time.
  EXPECT_EQ(impl->ReleaseRule(), S_OK);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(components.Journal().size(), 2u);
}

// Covers a created and an inserted rule, since both have to lose their way back to the template.
// Each stays usable through its own reference but has no owner any more.
TEST_F(BuilderRulesTest, ARuleHeldLongerThanItsTemplateNeverReachesIt) {
  struct Case {
    const char* what;
    bool templateStillHeld;
  };
  const Case cases[] = {
      {"the template deleted and released by its last holder", false},
      {"the template deleted and still held", true},
  };
  components_test::RuleComponentDoubles components;
  // Both cases run in one dataset, so the number keeps the template names apart: Held1 and Held2.
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    network_ = NewTemplate(u"Held" + com::Utf8ToUtf16(std::to_string(++serial)));
    ComPtr<ISchematicBuilderRule> created;
    ASSERT_EQ(Edit()->CreateSchematicBuilderRule(created.Put()), S_OK);
    ComPtr<ISchematicBuilderRule> inserted;
    ASSERT_EQ(Edit()->InsertSchematicBuilderRule(1, inserted.Put()), S_OK);
    ComPtr<IBuilderRuleComponent> component;
    ASSERT_EQ(QvCreateInstance(components_test::CLSID_SetupRuleComponentDouble, &component), S_OK);
    ASSERT_EQ(inserted->putref_Rule(component.Get()), S_OK);
    components.ClearJournal();
    // This reference decides the case: dropping it after the deletion lets go of the template,
    // keeping it leaves a deleted template in memory.
    ComPtr<ISchematicDiagramClass> holder(Public(network_));
    ASSERT_EQ(holder->Delete(VARIANT_FALSE), S_OK);
    if (!c.templateStillHeld) holder = nullptr;
    // The fixture's pointer holds no reference and could point at a destroyed template from here
    // on.
    network_ = nullptr;
    // The deletion let the rules go: the component is detached and dropped.
    EXPECT_EQ(components.Journal(),
              (std::vector<std::string>{std::to_string(components.Made()) + ":DetachRule"}));
    ComPtr<IBuilderRuleComponent> held;
    EXPECT_EQ(inserted->get_Rule(held.Put()), S_OK);
    EXPECT_FALSE(held);
    // Deleting the template may have marked the dataset; without this the check in the loop would
    // not speak for the rules alone.
    TakeModified();
    for (ISchematicBuilderRule* rule : {created.Get(), inserted.Get()}) {
      ComPtr<ISchematicDiagramClass> owner;
      EXPECT_EQ(rule->get_DiagramClass(owner.Put()), E_FAIL);
      EXPECT_FALSE(owner);
      EXPECT_EQ(rule->put_Active(VARIANT_FALSE), S_OK);
      EXPECT_EQ(rule->putref_Rule(nullptr), S_OK);
      // Answers S_OK, not SCH_E_OBJECT_DELETED: the template's deletion let the rule go without
      // deleting the rule itself.
      EXPECT_EQ(rule->Delete(), S_OK);
      EXPECT_FALSE(TakeModified());
    }
  }
}

TEST_F(BuilderRulesTest, ABuilderIsDetachedAndAttachedAgainEvenWhenItStays) {
  ComPtr<ISchematicBuilder> builder;
  ASSERT_EQ(QvCreateInstance(CLSID_BuilderDouble, &builder), S_OK);
  auto& calls = components_.Journal().calls;
  // Drops what was logged while the template was set up, so the four expected entries come from
  // the three setter calls: attach, then detach and attach for the same builder, then detach for
  // null.
  calls.clear();
  EXPECT_EQ(Public(network_)->putref_SchematicBuilder(builder.Get()), S_OK);
  EXPECT_EQ(Public(network_)->putref_SchematicBuilder(builder.Get()), S_OK);
  ComPtr<ISchematicBuilder> held;
  EXPECT_EQ(Public(network_)->get_SchematicBuilder(held.Put()), S_OK);
  EXPECT_EQ(held.Get(), builder.Get());
  EXPECT_EQ(Public(network_)->putref_SchematicBuilder(nullptr), S_OK);
  EXPECT_EQ(Public(network_)->get_SchematicBuilder(held.Put()), S_OK);
  EXPECT_FALSE(held);
  // The standard builder the new template started with was let go first.
  EXPECT_EQ(calls, (std::vector<std::string>{"attach", "detach", "attach", "detach"}));
  // Unlike a change to a rule, setting the builder leaves the dataset unmarked.
  EXPECT_FALSE(TakeModified());
}

TEST_F(BuilderRulesTest, TheBuilderEntryPointsGoToTheStoredTableInDesignMode) {
  ComPtr<StoredDiagramTableDouble> table;
  com::MakeObject(&table);
  table->dataset = Dataset();
  // Made-up addresses that serve as recognizable arguments. They have to be passed on untouched:
  // calling AddRef or QueryInterface on one would read an invalid address.
  IUnknown* const a = reinterpret_cast<IUnknown*>(uintptr_t{0x10});
  IUnknown* const b = reinterpret_cast<IUnknown*>(uintptr_t{0x20});
  IUnknown* const c = reinterpret_cast<IUnknown*>(uintptr_t{0x30});
  IUnknown* const d = reinterpret_cast<IUnknown*>(uintptr_t{0x40});
  IUnknown* const e = reinterpret_cast<IUnknown*>(uintptr_t{0x50});
  ComPtr<ISchematicBuilder> builder = As<ISchematicBuilder>(network_);
  ComPtr<IGPSchematicBuilder> gp = As<IGPSchematicBuilder>(network_);
  ComPtr<IUnknown> diagram;
  // No stored table yet.
  EXPECT_EQ(builder->GenerateDiagram(BString(u"D1").Get(), a, b, c, d, diagram.Put()), E_FAIL);
  EXPECT_EQ(gp->UpdateDiagram(a, b, c, d, e), E_FAIL);
  // Stored after the two failed calls, yet found by the next ones, so a failed lookup is not
  // remembered.
  storage_->diagramTables[4] = ComPtr<IStoredDiagramTable>(table.Get());
  // Switched off so that the log can show each entry point switching it on for its call.
  ASSERT_EQ(Dataset()->put_DesignMode(VARIANT_FALSE), S_OK);
  ComPtr<StoredDiagramTableDouble> built;
  com::MakeObject(&built);
  table->built = static_cast<IStoredDiagramTable*>(built.Get());
  EXPECT_EQ(builder->GenerateDiagram(BString(u"D1").Get(), a, b, c, d, diagram.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(diagram.Get(), static_cast<IStoredDiagramTable*>(built.Get())));
  EXPECT_EQ(builder->UpdateDiagram(a, b, c, d), S_OK);
  EXPECT_EQ(gp->GenerateDiagram(BString(u"D2").Get(), a, b, c, d, e, diagram.Put()), S_OK);
  table->answer = E_ACCESSDENIED;
  // The table's failure comes back unchanged. The arguments run in reverse, so a mixed-up order
  // would show, and as this is the last call, the check at the end also proves that the design
  // mode is restored after a failure.
  EXPECT_EQ(gp->UpdateDiagram(e, d, c, b, a), E_ACCESSDENIED);
  EXPECT_EQ(table->calls, (std::vector<std::string>{
                              "generate D1", "design mode on", "update", "design mode on",
                              "gp generate D2", "design mode on", "gp update", "design mode on"}));
  // Four arguments for each plain call and five for each gp call make 18; the calls made before
  // there was a table add none.
  EXPECT_EQ(table->arguments,
            (std::vector<IUnknown*>{a, b, c, d, a, b, c, d, a, b, c, d, e, e, d, c, b, a}));
  // The design mode before the call is back.
  VARIANT_BOOL designMode = VARIANT_TRUE;
  Dataset()->get_DesignMode(&designMode);
  EXPECT_EQ(designMode, VARIANT_FALSE);
}

}  // namespace
}  // namespace orvo::testing
