// The steps of a diagram's load that follow its elements, on a stored-diagram
// double: node flags, the last layout algorithm, the layout blob, the rule
// components, the context variables, the storage scope, the replay of stored
// operations, the stored state and the reload.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "com/com_object.h"
#include "elements/element_kinds_fixture.h"
#include "framework/create_instance.h"
#include "dataset/dataset_helpers.h"
#include "interfaces/dataset_context.h"
#include "interfaces/error_codes.h"
#include "interfaces/operations.h"
#include "interfaces/outside_components.h"
#include "storage/ids.h"
#include "support/classes/query_doubles.h"
#include "support/components/rule_doubles.h"
#include "support/components/scoped_class.h"

namespace orvo::testing {
namespace {

using components_test::RuleDoubles;

// The dataset context of a diagram's template.
ComPtr<ISchematicDatasetContext> ContextOf(IMireloDiagram* diagram) {
  ComPtr<ISchematicDiagramClass> diagramClass;
  diagram->get_SchematicDiagramClass(diagramClass.Put());
  ComPtr<ISchematicDataset> dataset;
  diagramClass.As<ISchematicObjectClass>()->get_SchematicDataset(dataset.Put());
  return dataset.As<ISchematicDatasetContext>();
}

// The context variable's value as text ("" when it is not set).
std::u16string ContextText(ISchematicDatasetContext* context, const OLECHAR* name) {
  Variant value;
  // Answers other than S_OK, S_FALSE included, count as not set, so a variable holding an empty
  // text and one that was never set both read as "".
  if (context->GetProperty(BString(name).Get(), value.Put()) != S_OK) return u"";
  // "?" keeps a value with no text form apart from an unset one, so a comparison with "" fails on
  // it. A LONG of 42 comes out as "42".
  if (FAILED(value.ChangeType(VT_BSTR))) return u"?";
  return std::u16string(TextOf(value.Get().bstrVal));
}

// A load rule that reads the context variables while the diagram loads and
// clears the diagram's flag, as a rule may.
struct ProbeJournal {
  // One entry for each OnDiagramLoaded call, in the form id/name/template. An unset variable
  // leaves its place empty, so the slashes stay.
  std::vector<std::u16string> seen;
  // The load creates the rule from its class ID, so a test holds no pointer to the instance. The
  // static journal is how the rule's findings reach the test.
  static ProbeJournal& Current() {
    static ProbeJournal journal;
    return journal;
  }
};

class ContextProbeRule final : public com::Object<ContextProbeRule, IDiagramLoadRule> {
 public:
  HRESULT OnDiagramLoaded(IMireloDiagram* diagram, LONG) override {
    ComPtr<ISchematicDatasetContext> context = ContextOf(diagram);
    ProbeJournal::Current().seen.push_back(ContextText(context.Get(), kContextDiagramID) + u"/" +
                                           ContextText(context.Get(), kContextDiagramName) + u"/" +
                                           ContextText(context.Get(), kContextDiagramTemplateName));
    // The load has to undo this: the diagram flag test expects VARIANT_TRUE after a load in which
    // this line ran.
    diagram->put_DiagramFlag(VARIANT_FALSE);
    return S_OK;
  }
  HRESULT OnEditStopped(IMireloDiagram*, IUnknown*) override { return S_OK; }
};

// A load rule that breaks the rules of its calls by throwing.
class ThrowingLoadRule final : public com::Object<ThrowingLoadRule, IDiagramLoadRule> {
 public:
  // The exception leaves a COM method, so the caller has to catch it; the test of the throwing
  // reload expects E_FAIL in its place.
  HRESULT OnDiagramLoaded(IMireloDiagram*, LONG) override { throw std::runtime_error("rule"); }
  HRESULT OnEditStopped(IMireloDiagram*, IUnknown*) override { return S_OK; }
};

// A replayable operation that records its Apply into a shared journal.
class ReplayableDouble final
    : public com::Object<ReplayableDouble, ISchematicStoredOperation, IMireloReplayableOperation> {
 public:
  // The journal is borrowed and Apply writes to it, so the vector must outlive the last load that
  // replays this operation. The stored diagram's container may hold the operation longer than
  // that.
  ReplayableDouble(std::string tag, std::vector<std::string>* journal, HRESULT answer)
      : tag_(std::move(tag)), journal_(journal), answer_(answer) {}

  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = CLSID_NULL;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream*) override { return S_OK; }
  HRESULT Save(IStream*, BOOL) override { return S_OK; }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT MapElementNames(IElementNameTranslator*, IUnknown*) override { return S_OK; }

  HRESULT Undo() override { return S_OK; }
  HRESULT Redo() override { return S_OK; }
  HRESULT Rollback() override { return S_OK; }
  HRESULT put_ElementNames(VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_ElementNames(VARIANT*) override { return E_NOTIMPL; }
  HRESULT SetParameter(BSTR, VARIANT) override { return E_NOTIMPL; }
  HRESULT GetParameter(BSTR, VARIANT*) override { return E_NOTIMPL; }
  // Replay leaves no entry in the journal, so a load that called it in place of Apply would fail
  // the tests' journal comparisons.
  HRESULT Replay(IMireloDiagram*) override { return E_NOTIMPL; }
  HRESULT Apply(IMireloDiagram* diagram) override {
    // Noted before the answer is given, so an operation that answers a failure still shows that it
    // was reached.
    journal_->push_back("apply " + tag_);
    if (contextSeen) {
      contextSeen->push_back(ContextText(ContextOf(diagram).Get(), kContextDiagramName));
    }
    return answer_;
  }

  // When set, Apply notes there the diagram name the context holds.
  std::vector<std::u16string>* contextSeen = nullptr;

 private:
  std::string tag_;
  std::vector<std::string>* journal_;
  HRESULT answer_;
};

// A stored operation that cannot be replayed.
class PlainStoredOperation final
    : public com::Object<PlainStoredOperation, ISchematicStoredOperation> {
 public:
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = CLSID_NULL;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream*) override { return S_OK; }
  HRESULT Save(IStream*, BOOL) override { return S_OK; }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT MapElementNames(IElementNameTranslator*, IUnknown*) override { return S_OK; }
};

// The tests set up the stored-diagram double storedD1_, load through net_ and then look at the
// diagram, the context or the journals. The fields of the double must be set before Load, which
// reads them.
class LoadStepsTest : public ElementKindsTest {
 protected:
  void SetUp() override {
    ElementKindsTest::SetUp();
    // The journal is static and outlives a test, so entries of an earlier test would spoil the
    // counts and comparisons of the next.
    ProbeJournal::Current().seen.clear();
  }

  HRESULT Load(ULONG mode) { return net_->Load(mode); }
  // The names of the nodes whose flag is set, root or end.
  std::set<std::u16string> Flagged(const std::vector<ComPtr<IMireloElement>>& nodes, bool root) {
    std::set<std::u16string> names;
    for (const ComPtr<IMireloElement>& node : nodes) {
      VARIANT_BOOL flag = VARIANT_FALSE;
      ComPtr<IMireloNodeImpl> impl = node.As<IMireloNodeImpl>();
      // The flag starts as VARIANT_FALSE and the getter's result is not checked, so a getter that
      // fails without writing reads as an unflagged node.
      root ? impl->get_RootFlag(&flag) : impl->get_EndFlag(&flag);
      BString name;
      node->get_Name(name.Put());
      if (flag == VARIANT_TRUE) names.emplace(name.View());
    }
    return names;
  }
};

TEST_F(LoadStepsTest, FlagListsNameTheNodesUpToTheLastSeparatorOrAnEmptyName) {
  struct Case {
    const char16_t* list;
    std::set<std::u16string> flagged;
  };
  const Case cases[] = {
      {u"a;b;", {u"a", u"b"}},
      {u"a;b", {u"a"}},            // the text after the last ";" is no name
      {u"a;;b;", {u"a"}},          // an empty name ends the list
      {u";a;", {}},
      {u"", {}},
      {u"a\\;x;b;", {u"a;x", u"b"}},  // an escaped ";" belongs to the name
      {u"c\\d;", {u"c\\d"}},          // a backslash before anything else stays
      {u"missing;b;", {u"b"}},
  };
  std::vector<ComPtr<IMireloElement>> nodes;
  // The node "x" is there for the escaped case: if a\;x;b; were split at the escaped separator,
  // "x" would be a name of its own and its flag would show up in the comparison.
  for (const char16_t* name : {u"a", u"b", u"a;x", u"c\\d", u"x"}) nodes.push_back(Node(name));
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.list));
    for (const ComPtr<IMireloElement>& node : nodes) {
      // The same nodes serve each case, so a flag left from the case before could pass for one set
      // by this load.
      node.As<IMireloNodeImpl>()->put_RootFlag(VARIANT_FALSE);
      node.As<IMireloNodeImpl>()->put_EndFlag(VARIANT_FALSE);
    }
    // Both properties get the same list, so the root and the end flags are held to the same
    // reading rules.
    storedD1_->SetText(u"FLAG_ROOT", c.list);
    storedD1_->SetText(u"FLAG_END", c.list);
    ASSERT_EQ(Load(3), S_OK);
    EXPECT_EQ(Flagged(nodes, true), c.flagged);
    EXPECT_EQ(Flagged(nodes, false), c.flagged);
  }
}

TEST_F(LoadStepsTest, FlagListsOfManyNamesAndOverlongNamesAreRead) {
  // Of the 100000 names in the list this is the one with a node, and it comes last among them. Its
  // flag is set only if the reading gets through the 99999 names before it, none of which finds a
  // node.
  ComPtr<IMireloElement> last = Node(u"n99999");
  std::u16string list;
  for (int index = 0; index < 100000; ++index) {
    list += u"n" + com::Utf8ToUtf16(std::to_string(index)) + u";";
  }
  // A name of 128 characters that no node bears closes the list. It must neither fail the load nor
  // cost n99999 its flag.
  list += std::u16string(128, u'z') + u";";
  storedD1_->SetText(u"FLAG_ROOT", list.c_str());
  ASSERT_EQ(Load(3), S_OK);
  EXPECT_EQ(Flagged({last}, true), std::set<std::u16string>{u"n99999"});
}

TEST_F(LoadStepsTest, FlagListsOfAnotherTypeAndTheLastAlgorithmAreReadAsTheyAre) {
  ComPtr<IMireloElement> a = Node(u"a");
  storedD1_->SetText(u"LastAlgoCLSID", u"{5A7C4B32-1E0D-4F9B-8C3A-2B1D0E9F8A76}");
  Variant number(LONG{7});
  // The property is set directly as a LONG because the list must not be text here. The load takes
  // it for a list without names and still answers S_OK.
  ASSERT_EQ(storedD1_->properties->SetProperty(BString(u"FLAG_ROOT").Get(), number.Get()), S_OK);
  ASSERT_EQ(Load(3), S_OK);
  EXPECT_TRUE(Flagged({a}, true).empty());
  BString algorithm;
  ASSERT_EQ(As<IMireloDiagramImpl>(diagram_.Get())->get_LastAlgoCLSID(algorithm.Put()), S_OK);
  EXPECT_EQ(algorithm.View(), u"{5A7C4B32-1E0D-4F9B-8C3A-2B1D0E9F8A76}");
}

TEST_F(LoadStepsTest, LayoutBlobMarksALoadedLayoutOnlyForTheMarkerOrAText) {
  struct Case {
    const char* label;
    // std::nullopt stands for a stored diagram without a blob, an empty vector for a blob without
    // bytes; neither counts as a loaded layout.
    std::optional<std::vector<BYTE>> layout;
    bool loaded;
  };
  const Case cases[] = {
      {"no blob", std::nullopt, false},
      {"empty blob", std::vector<BYTE>{}, false},
      {"marker", std::vector<BYTE>{0x01, 0x00}, true},
      {"no layout", std::vector<BYTE>{0x00, 0x00}, false},
      {"bare byte-order mark", std::vector<BYTE>{0xFF, 0xFE}, true},
      {"other value", std::vector<BYTE>{0x02, 0x00}, false},
      {"one byte", std::vector<BYTE>{0x01}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    storedD1_->layout = c.layout;
    // The layout's reading never fails the load.
    EXPECT_EQ(Load(1), S_OK);
    // The diagram is the same for each case, so a false that follows a true, as "no layout"
    // follows "marker", also shows that a load sets the answer anew and does not keep the last
    // one.
    EXPECT_EQ(Diagram()->IsLayoutLoaded(), c.loaded);
  }
}

TEST_F(LoadStepsTest, RulesAreToldByLoadModeAndNeverFailTheLoad) {
  struct Case {
    ULONG mode;
    std::vector<std::string> told;
  };
  // The reduction rule is told in each of these modes and comes first; the load rule follows in
  // modes 1 and 5 but not in 3 and 8.
  const Case cases[] = {
      {1, {"ReductionRule.OnDiagramLoaded", "DiagramLoadRule.OnDiagramLoaded"}},
      {3, {"ReductionRule.OnDiagramLoaded"}},
      {5, {"ReductionRule.OnDiagramLoaded", "DiagramLoadRule.OnDiagramLoaded"}},
      {8, {"ReductionRule.OnDiagramLoaded"}},
  };
  RuleDoubles rules;
  // Both rules fail, with different codes. The load must still answer S_OK, and in modes 1 and 5
  // the failure of the first rule must not keep the second from being told.
  rules.Fail("ReductionRule.OnDiagramLoaded", E_FAIL);
  rules.Fail("DiagramLoadRule.OnDiagramLoaded", E_ACCESSDENIED);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    rules.ClearJournal();
    EXPECT_EQ(Load(c.mode), S_OK);
    EXPECT_EQ(rules.Operations(), c.told);
    for (const components_test::RuleCall& call : rules.Journal()) {
      EXPECT_EQ(call.loadMode, static_cast<LONG>(c.mode));
      EXPECT_EQ(call.first, static_cast<IUnknown*>(diagram_.Get()));
    }
  }
  // Mode 2 prepares the feature classes alone.
  rules.ClearJournal();
  // An empty journal here means something only because it was cleared just before; the loads above
  // left their entries in it.
  EXPECT_EQ(Load(2), S_OK);
  EXPECT_TRUE(rules.Operations().empty());
}

TEST_F(LoadStepsTest, MissingRulesAreNoError) {
  // While these two objects live, creating either rule component answers that the class is not
  // registered. The load then has no rule to tell and goes on.
  ScopedFailingClass noReduction(CLSID_ReductionRule, REGDB_E_CLASSNOTREG);
  ScopedFailingClass noLoadRule(CLSID_DiagramLoadRule, REGDB_E_CLASSNOTREG);
  EXPECT_EQ(Load(1), S_OK);
}

TEST_F(LoadStepsTest, ContextVariablesHoldTheDiagramWhileItLoadsAndAreResetAfter) {
  ScopedClass<ContextProbeRule> probe(CLSID_DiagramLoadRule);
  ComPtr<ISchematicDatasetContext> context = ContextOf(diagram_.Get());
  // A value planted before each load tells two outcomes apart: "" afterwards means that the load
  // reset the variable, "earlier" that it never touched it.
  const Variant earlier(u"earlier");
  struct Case {
    const char* label;
    ULONG mode;
    bool failsEarly;
    std::u16string after;  // the value of "SCH_DiagramName" after the load
  };
  const Case cases[] = {
      {"mode 1", 1, false, u""},
      {"mode 2", 2, false, u""},
      {"a load failing before them leaves them", 1, true, u"earlier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(context->SetProperty(BString(kContextDiagramName).Get(), earlier.Get()), S_OK);
    // The spatial reference is read before the context variables are set, so a failure there ends
    // the load with that code and leaves the planted value in place.
    if (c.failsEarly) storedD1_->failures["get_SpatialReference"] = E_ACCESSDENIED;
    EXPECT_EQ(Load(c.mode), c.failsEarly ? E_ACCESSDENIED : S_OK);
    storedD1_->failures.clear();
    EXPECT_EQ(ContextText(context.Get(), kContextDiagramName), c.after);
  }
  // Three loads give one entry: mode 2 does not tell the load rule and the third load fails before
  // it gets there. The entry shows ID 42, name D1 and template Network, set while the rule ran.
  EXPECT_EQ(ProbeJournal::Current().seen, std::vector<std::u16string>{u"42/D1/Network"});
}

TEST_F(LoadStepsTest, DiagramFlagReadBeforeTheLoadIsRestoredAtItsEnd) {
  ScopedClass<ContextProbeRule> clearsTheFlag(CLSID_DiagramLoadRule);
  storedD1_->diagramFlag = 0xFFFF;
  ASSERT_EQ(Load(1), S_OK);
  // Without this check a rule that was never called would leave the flag alone, and the
  // VARIANT_TRUE below would prove nothing about restoring it.
  ASSERT_EQ(ProbeJournal::Current().seen.size(), 1u);
  VARIANT_BOOL flag = VARIANT_FALSE;
  diagram_->get_DiagramFlag(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
}

TEST_F(LoadStepsTest, StorageScopeIsOpenedAndClosedOnceWhenTheStoredDiagramAsks) {
  struct Case {
    const char* label;
    VARIANT_BOOL needed;
    HRESULT beginAnswer;
    std::vector<std::string> calls;
  };
  // A scope whose opening was refused must not be closed, so "refused" has no "end scope". The
  // refusal does not fail the load either.
  const Case cases[] = {
      {"not asked", VARIANT_FALSE, S_OK, {}},
      {"asked", VARIANT_TRUE, S_OK, {"begin scope", "end scope"}},
      {"refused", VARIANT_TRUE, E_FAIL, {"begin scope"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    storedD1_->calls.clear();
    storedD1_->needsScope = c.needed;
    // The entry is written in each case, with S_OK where the opening should succeed, so the E_FAIL
    // of one case cannot carry over into another.
    storedD1_->failures["BeginStorageScope"] = c.beginAnswer;
    EXPECT_EQ(Load(1), S_OK);
    EXPECT_EQ(storedD1_->calls, c.calls);
    EXPECT_EQ(storedD1_->scopeDepth, 0);
  }
}

TEST_F(LoadStepsTest, ModeFiveAppliesEveryReplayableStoredOperation) {
  ASSERT_EQ(QvCreateInstance(CLSID_StoredOperationContainer, &storedD1_->operations,
                             CLSCTX_INPROC_SERVER),
            S_OK);
  std::vector<std::string> journal;
  // The first operation fails on purpose: the second must still be applied, and the load still
  // answers S_OK.
  const std::pair<const char*, HRESULT> operations[] = {{"first", E_FAIL}, {"second", S_OK}};
  for (const auto& [tag, answer] : operations) {
    ComPtr<ReplayableDouble> operation;
    com::MakeObject(&operation, tag, &journal, answer);
    ASSERT_EQ(storedD1_->operations->Add(operation.Get()), S_OK);
    // A plain operation follows each replayable one, so the container holds first, plain, second,
    // plain. The load has to pass over the plain one in the middle to reach "second".
    ComPtr<PlainStoredOperation> plain;
    com::MakeObject(&plain);
    ASSERT_EQ(storedD1_->operations->Add(plain.Get()), S_OK);
  }
  // Mode 1 leaves the same container untouched, which shows that the entries below come from mode
  // 5.
  EXPECT_EQ(Load(1), S_OK);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(Load(5), S_OK);
  EXPECT_EQ(journal, (std::vector<std::string>{"apply first", "apply second"}));
}

TEST_F(LoadStepsTest, StoredStateGivesSpatialReferenceAndReadOnlyState) {
  storedD1_->readOnly = VARIANT_TRUE;
  ComPtr<ISpatialReference> reference;
  ASSERT_EQ(QvCreateInstance(CLSID_UnknownCoordinateSystem, &reference, CLSCTX_INPROC_SERVER),
            S_OK);
  storedD1_->spatialReference = reference;
  ASSERT_EQ(Load(3), S_OK);
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  As<IMireloDiagramImpl>(diagram_.Get())->get_IsReadOnly(&readOnly);
  EXPECT_EQ(readOnly, VARIANT_TRUE);
  ComPtr<ISpatialReference> held;
  diagram_.As<IGeoDataset>()->get_SpatialReference(held.Put());
  // The pointers are compared, not the contents: the diagram must hold the very object of the
  // stored diagram, not a copy.
  EXPECT_EQ(held.Get(), reference.Get());
}

TEST_F(LoadStepsTest, ReloadLetsGoOfTheElementsAndAnswersTheLoadsResult) {
  RuleDoubles rules;
  ComPtr<IMireloElement> node = Node(u"a");
  storedD1_->diagramFlag = 0xFFFF;
  EXPECT_EQ(diagram_->Reload(), S_OK);
  ComPtr<IMireloElement> found;
  // The local reference keeps the node object alive, so a failed lookup means that the net has let
  // go of it, not merely that the object was destroyed.
  EXPECT_NE(net_.As<IMireloNet>()->GetElementByName(1, BString(u"a").Get(), found.Put()), S_OK);
  VARIANT_BOOL flag = VARIANT_FALSE;
  diagram_->get_DiagramFlag(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
  ASSERT_FALSE(rules.Journal().empty());
  // The diagram's Reload takes no mode; the rules see that it loads with mode 1.
  EXPECT_EQ(rules.Journal()[0].loadMode, 1);
  // A failed load inside the reload is its answer.
  storedD1_->failures["get_SpatialReference"] = E_ACCESSDENIED;
  EXPECT_EQ(net_->Reload(3), E_ACCESSDENIED);
}

TEST_F(LoadStepsTest, DetachedDiagramRefusesLoadAndReload) {
  // The net outlives the detaching here, so both calls still reach it and must answer the
  // deleted-object code.
  ASSERT_EQ(As<IMireloDiagramImpl>(diagram_.Get())->Detach(), S_OK);
  EXPECT_EQ(net_->Load(1), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(net_->Reload(1), SCH_E_OBJECT_DELETED);
}

TEST_F(LoadStepsTest, ModeFiveReplaysAfterTheContextVariablesAreResetWhateverTheElementsGave) {
  ASSERT_EQ(QvCreateInstance(CLSID_StoredOperationContainer, &storedD1_->operations,
                             CLSCTX_INPROC_SERVER),
            S_OK);
  std::vector<std::string> journal;
  std::vector<std::u16string> seen;
  ComPtr<ReplayableDouble> operation;
  com::MakeObject(&operation, "probe", &journal, S_OK);
  // What Apply reads from the context gives the order of the steps: "" means that the diagram name
  // was reset before the replay began.
  operation->contextSeen = &seen;
  ASSERT_EQ(storedD1_->operations->Add(operation.Get()), S_OK);
  struct Case {
    const char* label;
    bool elementsFail;
  };
  // The failing case must stay last: the class it associates with the template is not taken away
  // again and would fail later loads too.
  const Case cases[] = {{"elements made", false}, {"elements failed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    journal.clear();
    seen.clear();
    if (c.elementsFail) {
      // A class built from a query whose result is never ready fails the
      // element step.
      QueryDataSourceDouble* source = NewQueryDataSource(u"Source", {u"A"});
      // The cast down to the scripted double is unchecked, so it holds only as long as the
      // source's result really is a ScriptedQueryResult.
      static_cast<ScriptedQueryResult*>(static_cast<IQueryResult*>(source->result.Get()))
          ->Fail("CheckReady", E_FAIL);
      SetQuery(stations_, u"SELECT name FROM stations", {}, source);
      ASSERT_EQ(As<ISchematicObjectClass>(stations_)->put_QueryEvaluationMode(2), S_OK);
      ASSERT_EQ(Public(network_)->AssociateSchematicElementClass(stations_), S_OK);
    }
    const HRESULT hr = Load(5);
    EXPECT_EQ(FAILED(hr), c.elementsFail) << std::hex << hr;
    // One entry in both cases: the replay runs once even when the element step failed, and the
    // load still answers that failure.
    EXPECT_EQ(journal, std::vector<std::string>{"apply probe"});
    EXPECT_EQ(seen, std::vector<std::u16string>{u""});
  }
}

TEST_F(LoadStepsTest, ReloadWhoseLoadThrowsAnswersFailureAndLeavesNoScopeOrContext) {
  ScopedClass<ThrowingLoadRule> throwing(CLSID_DiagramLoadRule);
  storedD1_->diagramFlag = 0xFFFF;
  storedD1_->needsScope = VARIANT_TRUE;
  EXPECT_EQ(net_->Reload(1), E_FAIL);
  // The scope opened before the rule threw must still be closed, and closed once.
  EXPECT_EQ(storedD1_->calls, (std::vector<std::string>{"begin scope", "end scope"}));
  EXPECT_EQ(storedD1_->scopeDepth, 0);
  EXPECT_EQ(ContextText(ContextOf(diagram_.Get()).Get(), kContextDiagramName), u"");
  // The diagram flag is read again after the caught exception.
  VARIANT_BOOL flag = VARIANT_FALSE;
  diagram_->get_DiagramFlag(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
}

}  // namespace
}  // namespace orvo::testing
