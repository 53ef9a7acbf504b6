// Replaying operations on a real diagram: what each operation removes,
// reconnects or reduces, what the dataset's listeners and tracker decide,
// what it keeps of itself in the diagram's stored operations, and how it
// leaves them as an undo record, also once its diagram is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/edit_interfaces.h"
#include "diagram/diagram_weak_reference.h"
#include "interfaces/elements.h"
#include "operations/operation_fixture.h"
#include "support/components/recording_listener_tracker.h"
#include "support/components/rule_doubles.h"

namespace orvo::testing {
namespace {

// Runs removals, reconnections and reductions against a diagram and compares what is left of it as
// text. The fixture writes four stations and three lines and opens a diagram on them; a test then
// makes an operation from its class id, gives it parameters and calls Replay, Apply, Undo or Redo.
// Describe shows the effect on nodes and links, and StoredOperationCount shows whether the diagram
// kept the operation. Replay can leave the operation in the diagram while Apply leaves none, so
// tests that run several cases open a new diagram for each. The later tests put a double in the
// diagram's place, or add a tracker that can refuse.
class OperationReplayTest : public OperationFixture {
 protected:
  // A-B-C in a row with D above B.
  void SetUp() override {
    OperationFixture::SetUp();
    // Lines name their stations, so the stations are written first. B is the end of AB and the
    // start of both BC and BD, which lets one removal or reconnection show its effect on
    // neighbours.
    Stations({{u"A", 0, 0}, {u"B", 10, 0}, {u"C", 20, 0}, {u"D", 10, 10}});
    Lines({{u"AB", u"A", u"B"}, {u"BC", u"B", u"C"}, {u"BD", u"B", u"D"}});
    diagram_ = OpenDiagram();
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can use the
    // diagram without checking it again.
    ASSERT_TRUE(diagram_);
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the diagram goes before the base fixture's own
    // state.
    CloseDiagram(&diagram_);
    OperationFixture::TearDown();
  }

  // Uses EXPECT, since ASSERT cannot be used in a function that returns a value. The array made by
  // Names is a temporary that lives to the end of the statement, long enough for the setter to
  // read it.
  static ComPtr<IMireloReplayableOperation> Removal(std::initializer_list<const char16_t*> names) {
    ComPtr<IMireloReplayableOperation> operation =
        NewOperation(CLSID_MireloReplayableRemoveOperation);
    EXPECT_EQ(operation->put_ElementNames(Names(names).GetAddress()), S_OK);
    return operation;
  }
  // The names are, in order, the link, the node it leaves and the node it gets. The end and the
  // port are set through the reconnection's own interface on the same object.
  static ComPtr<IMireloReplayableOperation> Reconnection(
      std::initializer_list<const char16_t*> names, VARIANT_BOOL fromOrigin, LONG port) {
    ComPtr<IMireloReplayableOperation> operation =
        NewOperation(CLSID_MireloReplayableReconnectOperation);
    EXPECT_EQ(operation->put_ElementNames(Names(names).GetAddress()), S_OK);
    ComPtr<IMireloReplayableReconnectOperation> reconnect =
        operation.As<IMireloReplayableReconnectOperation>();
    EXPECT_EQ(reconnect->put_FromOperation(fromOrigin), S_OK);
    EXPECT_EQ(reconnect->put_PortNumber(port), S_OK);
    return operation;
  }

  // Nodes stand before the bar and links after it, each as name:origin-extremity. A result equal
  // to this text means that nothing in the diagram changed.
  static constexpr const char* kWhole = "A B C D | AB:A-B BC:B-C BD:B-D";
  ComPtr<IMireloDiagram> diagram_;
};

// Each case lets a sink refuse some removals, then looks at the diagram and at the operation's own
// ElementNames, from which refused names have gone.
TEST_F(OperationReplayTest, ARemovalRemovesWhatItNamesAndKeepsOnlyWhatItRemoved) {
  struct Case {
    const char* what;
    // Refers to an array that lives only as long as the cases table it was written in, so it must
    // not be kept beyond that.
    std::initializer_list<const char16_t*> names;
    // The names whose removal the sink refuses.
    std::set<std::string> kept;
    const char* after;
    const char* names_after;
  };
  // In the first case C takes BC with it, yet BC is not added to the names. In the second BC is
  // refused, so AB and D go, and BD goes with D. Names the diagram does not have are not refusals
  // and stay: X, an empty name and AB read back as "X,,AB".
  const Case cases[] = {
      {"a link and a node with its link", {u"AB", u"C"}, {}, "A B D | BD:B-D", "AB,C"},
      {"one of three refused", {u"AB", u"BC", u"D"}, {"BC"}, "A B C | BC:B-C", "AB,D"},
      {"every one refused", {u"AB", u"D"}, {"AB", "D"}, kWhole, "(none)"},
      {"names not in the diagram", {u"X", u"", u"AB"}, {}, "A B C D | BC:B-C BD:B-D", "X,,AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new diagram for each case: the one before has lost features and holds a stored operation,
    // which would spoil the count of 1 below.
    CloseDiagram(&diagram_);
    diagram_ = OpenDiagram();
    // Must be advised before the replay, which asks the sink, and is unadvised before the next
    // round closes this diagram.
    ChoosingSink* sink = AdviseSink();
    sink->keep = c.kept;
    ComPtr<IMireloReplayableOperation> removal = Removal(c.names);
    EXPECT_EQ(removal->Replay(diagram_.Get()), S_OK);
    EXPECT_EQ(Describe(diagram_.Get()), c.after);
    EXPECT_EQ(ParameterText(removal.Get(), u"ElementNames"), c.names_after);
    // Holds also when every removal was refused and the operation has no names left.
    EXPECT_EQ(StoredOperationCount(diagram_.Get()), 1);
    Unadvise();
  }
}

// Tells a null value under ElementNames, which counts as nothing to remove, from a parameter that
// was never set, which is a failure.
TEST_F(OperationReplayTest, ARemovalWithoutNamesDoesNothingAndIsKept) {
  ComPtr<IMireloReplayableOperation> removal = NewOperation(CLSID_MireloReplayableRemoveOperation);
  VARIANT null;
  VariantInit(&null);
  null.vt = VT_NULL;
  // Goes through SetParameter because put_ElementNames takes an array of texts and nothing else.
  ASSERT_EQ(removal->SetParameter(BString(u"ElementNames").Get(), null), S_OK);
  EXPECT_EQ(removal->Replay(diagram_.Get()), S_OK);
  EXPECT_EQ(Describe(diagram_.Get()), kWhole);
  EXPECT_EQ(StoredOperationCount(diagram_.Get()), 1);
  // With no names at all, the set's failure is the answer.
  EXPECT_EQ(NewOperation(CLSID_MireloReplayableRemoveOperation)->Replay(diagram_.Get()), E_FAIL);
  EXPECT_EQ(StoredOperationCount(diagram_.Get()), 1);
  // A null diagram is refused by both ways of running the operation.
  EXPECT_EQ(removal->Replay(nullptr), E_INVALIDARG);
  EXPECT_EQ(removal->Apply(nullptr), E_INVALIDARG);
}

// Gives both operations a hundred thousand names, "missing 0" to "missing 99999", through Replay
// and Apply, and expects success with an untouched diagram.
TEST_F(OperationReplayTest, ManyNamesOfNothingInTheDiagramChangeNothing) {
  NameList many;
  for (int i = 0; i < 100000; ++i) {
    // The digits are plain ASCII, so copying them char by char into a UTF-16 string keeps their
    // values.
    const std::string number = std::to_string(i);
    many.emplace_back(u"missing " + std::u16string(number.begin(), number.end()));
  }
  Variant names;
  ASSERT_EQ(NameListToVariant(many, names.Put()), S_OK);
  for (const CLSID* clsid :
       {&CLSID_MireloReplayableRemoveOperation, &CLSID_MireloReplayableReduceOperation}) {
    ComPtr<IMireloReplayableOperation> operation = NewOperation(*clsid);
    ASSERT_EQ(operation->put_ElementNames(names.GetAddress()), S_OK);
    // The same array serves as link names, so the reduction gets one link name for each element
    // name. For the removal this is just one more parameter.
    ASSERT_EQ(operation->SetParameter(BString(u"ReducedLinkNames").Get(), names.Get()), S_OK);
    EXPECT_EQ(operation->Replay(diagram_.Get()), S_OK);
    EXPECT_EQ(operation->Apply(diagram_.Get()), S_OK);
  }
  EXPECT_EQ(Describe(diagram_.Get()), kWhole);
  // The removal is kept with its names; the reduction, which reduced nothing, is not.
  EXPECT_EQ(StoredOperationCount(diagram_.Get()), 1);
}

// The flag chooses which end of the link moves, and the port goes to that end. A node or link that
// is missing is no failure: the diagram stays as it was and the operation is still stored.
TEST_F(OperationReplayTest, AReconnectionGivesTheLinkItsNewEnd) {
  struct Case {
    const char* what;
    std::initializer_list<const char16_t*> names;
    VARIANT_BOOL fromOrigin;
    HRESULT answer;
    const char* after;
    LONG stored;
  };
  // BD runs from B to D. Moving its extremity to C gives B-C, moving its origin to A gives A-D.
  // The value 1 is not VARIANT_TRUE, which is -1, and still moves the origin, giving C-D. With two
  // names instead of three the replay fails and nothing is stored.
  const Case cases[] = {
      {"the extremity", {u"BD", u"D", u"C"}, VARIANT_FALSE, S_OK,
       "A B C D | AB:A-B BC:B-C BD:B-C", 1},
      {"the origin", {u"BD", u"B", u"A"}, VARIANT_TRUE, S_OK, "A B C D | AB:A-B BC:B-C BD:A-D", 1},
      // Only exactly zero chooses the extremity.
      {"the origin, by any non-zero value", {u"BD", u"B", u"C"}, 1, S_OK,
       "A B C D | AB:A-B BC:B-C BD:C-D", 1},
      {"a new node that is missing", {u"BD", u"D", u"Z"}, VARIANT_FALSE, S_OK, kWhole, 1},
      {"a link that is missing", {u"ZZ", u"D", u"C"}, VARIANT_FALSE, S_OK, kWhole, 1},
      {"too few names", {u"BD", u"D"}, VARIANT_FALSE, E_FAIL, kWhole, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseDiagram(&diagram_);
    diagram_ = OpenDiagram();
    ComPtr<IMireloReplayableOperation> reconnection = Reconnection(c.names, c.fromOrigin, 2);
    EXPECT_EQ(reconnection->Replay(diagram_.Get()), c.answer);
    EXPECT_EQ(Describe(diagram_.Get()), c.after);
    EXPECT_EQ(StoredOperationCount(diagram_.Get()), c.stored);
  }
  // The port is the new end's.
  CloseDiagram(&diagram_);
  diagram_ = OpenDiagram();
  ASSERT_EQ(Reconnection({u"BD", u"D", u"C"}, VARIANT_FALSE, 7)->Apply(diagram_.Get()), S_OK);
  // Starts at a value the link should not have, because the getter's own result is not checked: a
  // getter that wrote nothing would leave -1 and fail the comparison with 7.
  LONG port = -1;
  FeatureOf(diagram_.Get(), 2, u"BD").As<IMireloFeatureLink>()->get_ExtremityPortNumber(&port);
  EXPECT_EQ(port, 7);
  // Applied, nothing is kept.
  EXPECT_EQ(StoredOperationCount(diagram_.Get()), 0);
  // A reconnection needs its own parameters.
  ComPtr<IMireloReplayableOperation> bare = NewOperation(CLSID_MireloReplayableReconnectOperation);
  // Three good names are not enough: without the end and the port the operation fails instead of
  // assuming defaults.
  ASSERT_EQ(bare->put_ElementNames(Names({u"BD", u"D", u"C"}).GetAddress()), S_OK);
  EXPECT_EQ(bare->Apply(diagram_.Get()), E_FAIL);
}

// Follows the count of stored operations, not the features: Undo takes the removal out of the
// diagram's list and Redo puts it back.
TEST_F(OperationReplayTest, UndoAndRedoTakeTheOperationOutOfTheStoredOnesAndBack) {
  ComPtr<IOperationRecorder> recorder;
  ASSERT_EQ(QvCreateInstance(CLSID_OperationRecorder, &recorder), S_OK);
  ComPtr<IMireloReplayableOperation> removal = Removal({u"AB"});
  ASSERT_EQ(removal->Replay(diagram_.Get()), S_OK);
  // The recorder is given the operation after its replay, so its first step is an undo.
  ASSERT_EQ(recorder->AddOperation(removal.As<IMireloBasicOperation>().Get()), S_OK);
  EXPECT_EQ(StoredOperationCount(diagram_.Get()), 1);
  EXPECT_EQ(recorder->Undo(), S_OK);
  EXPECT_EQ(StoredOperationCount(diagram_.Get()), 0);
  EXPECT_EQ(recorder->Redo(), S_OK);
  EXPECT_EQ(StoredOperationCount(diagram_.Get()), 1);
  // Redone twice, it is kept once.
  EXPECT_EQ(removal->Redo(), S_OK);
  EXPECT_EQ(StoredOperationCount(diagram_.Get()), 1);
  // An operation never replayed has no diagram to leave.
  ComPtr<IMireloReplayableOperation> idle = Removal({u"BC"});
  EXPECT_EQ(idle->Undo(), S_OK);
  EXPECT_EQ(idle->Redo(), S_OK);
  EXPECT_EQ(StoredOperationCount(diagram_.Get()), 1);
}

TEST_F(OperationReplayTest, AnOperationKeptPastItsDiagramDoesNothingWhenUndone) {
  ComPtr<IOperationRecorder> recorder;
  ASSERT_EQ(QvCreateInstance(CLSID_OperationRecorder, &recorder), S_OK);
  {
    // The block ends this reference, so that the test itself no longer holds the operation when
    // the diagram is let go.
    ComPtr<IMireloReplayableOperation> removal = Removal({u"AB"});
    ASSERT_EQ(removal->Replay(diagram_.Get()), S_OK);
    ASSERT_EQ(recorder->AddOperation(removal.As<IMireloBasicOperation>().Get()), S_OK);
  }
  // The recorder and the diagram's stored operations hold the operation; it
  // does not hold the diagram, which goes with its last reference.
  diagram_ = nullptr;
  // The operation has to notice that its diagram is gone and still answer success, so that the
  // recorder can go on through its list.
  EXPECT_EQ(recorder->Undo(), S_OK);
  EXPECT_EQ(recorder->Redo(), S_OK);
  // A diagram detached while the operation lives is left alone as well.
  diagram_ = OpenDiagram();
  ComPtr<IMireloReplayableOperation> removal = Removal({u"BC"});
  ASSERT_EQ(removal->Replay(diagram_.Get()), S_OK);
  // Here the diagram object is still alive through diagram_, so it is the detaching, not the end
  // of the object, that the operation must notice.
  ASSERT_EQ(diagram_.As<IMireloDiagramImpl>()->Detach(), S_OK);
  EXPECT_EQ(removal->Undo(), S_OK);
  EXPECT_EQ(removal->Redo(), S_OK);
  recorder = nullptr;
}

// A diagram that keeps no stored operations: one of another making, or, when
// it hands out a weak reference, one like ours whose stored diagram keeps
// none. It counts the lookups made on it.
class DiagramWithoutStoredOperations final
    : public Unknown,
      public StubOf<DiagramWithoutStoredOperations, IMireloDiagram>,
      public StubOf<DiagramWithoutStoredOperations, IMireloDiagramImpl>,
      public Delegating<DiagramWithoutStoredOperations, IMireloDiagramWeakSource> {
 public:
  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  // The flag decides which interfaces the object admits to: without it only IMireloDiagram, with
  // it also IMireloDiagramImpl and IMireloDiagramWeakSource.
  DiagramWithoutStoredOperations(ISchematicDiagramClass* diagramClass, bool weaklyReferred)
      : diagramClass_(diagramClass), weaklyReferred_(weaklyReferred) {}
  // The weak reference is counted on its own and can outlive the diagram, so it is cleared here;
  // otherwise it would go on pointing at a destroyed object.
  ~DiagramWithoutStoredOperations() override {
    if (weakReference_) weakReference_->Clear();
  }
  // Read by the test to show that an operation gave up before it looked for a single feature.
  int lookups = 0;

  HRESULT get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) override {
    diagramClass_.CopyTo(diagramClass);
    return S_OK;
  }
  // Finding nothing is a success with a null feature, so a caller cannot go by the result code
  // alone.
  HRESULT GetFeatureByName(LONG, BSTR, IMireloFeature** feature) override {
    ++lookups;
    *feature = nullptr;
    return S_OK;
  }
  HRESULT get_IsModified(VARIANT_BOOL*) override { return E_NOTIMPL; }
  // As a diagram whose stored diagram has no container answers.
  HRESULT get_StoredOperations(IUnknown** operations) override {
    *operations = nullptr;
    return S_OK;
  }
  HRESULT get_WeakReference(IMireloDiagramWeakReference** reference) override {
    // Made at the first request and then shared. The member keeps one reference, and the AddRef
    // below is the one the caller must release.
    if (!weakReference_) weakReference_ = DiagramWeakReference::Make(this);
    weakReference_->AddRef();
    *reference = weakReference_.Get();
    return S_OK;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloDiagram>(this, riid, out)) return S_OK;
    // When the flag is off these interfaces fall through to the base, as if the class did not have
    // them.
    if (weaklyReferred_ &&
        FindInterface<IMireloDiagramImpl, IMireloDiagramWeakSource>(this, riid, out)) {
      return S_OK;
    }
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  ComPtr<ISchematicDiagramClass> diagramClass_;
  // Constant because COM requires an object to answer QueryInterface the same way throughout its
  // life.
  const bool weaklyReferred_;
  ComPtr<DiagramWeakReference> weakReference_;
};

// Each class must fail with E_FAIL, leave an error description and make no lookup, which shows
// that the place to store the operation is sought before any work on the features.
TEST_F(OperationReplayTest, AReplayOnADiagramThatCannotKeepItDoesNothingAndSaysSo) {
  struct Case {
    const char* what;
    bool weaklyReferred;
  };
  const Case cases[] = {
      {"a diagram of another making", false},
      {"a diagram whose stored diagram keeps no operations", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<DiagramWithoutStoredOperations> foreign;
    // Attach takes over the reference the new object starts with, without adding one.
    foreign.Attach(
        new DiagramWithoutStoredOperations(Template(kTemplate).Get(), c.weaklyReferred));
    for (const CLSID* clsid :
         {&CLSID_MireloReplayableRemoveOperation, &CLSID_MireloReplayableReconnectOperation,
          &CLSID_MireloReplayableReduceOperation}) {
      ComPtr<IMireloReplayableOperation> operation = NewOperation(*clsid);
      ASSERT_EQ(operation->put_ElementNames(Names({u"A", u"B", u"C"}).GetAddress()), S_OK);
      EXPECT_EQ(operation->Replay(foreign.Get()), E_FAIL);
      EXPECT_FALSE(LastErrorDescription().empty());
      EXPECT_EQ(foreign->lookups, 0);
    }
  }
  // Nor can a diagram that was detached.
  ComPtr<IMireloReplayableOperation> removal = Removal({u"AB"});
  ASSERT_EQ(diagram_.As<IMireloDiagramImpl>()->Detach(), S_OK);
  EXPECT_EQ(removal->Replay(diagram_.Get()), E_FAIL);
}

// The dataset's tracker is told every event after the sinks; its answer is
// the event's.
class OperationTrackerTest : public OperationReplayTest {
 protected:
  // As a member it is constructed before SetUp opens the diagram and destroyed after TearDown has
  // closed it.
  ScopedRecordingListenerTracker tracker_;
};

// The tracker's code must come back from Replay unchanged, with no feature gone and nothing
// stored. The same two operations are then run again with the tracker agreeing.
TEST_F(OperationTrackerTest, AFailingTrackerStopsRemovalsAndReductionsBeforeTheirFirstStep) {
  tracker_.Log().answer = E_ACCESSDENIED;
  ComPtr<IMireloReplayableOperation> removal = Removal({u"AB", u"C"});
  EXPECT_EQ(removal->Replay(diagram_.Get()), E_ACCESSDENIED);
  ComPtr<IMireloReplayableOperation> reduction = NewOperation(CLSID_MireloReplayableReduceOperation);
  ASSERT_EQ(reduction->put_ElementNames(Names({u"A"}).GetAddress()), S_OK);
  EXPECT_EQ(reduction->Replay(diagram_.Get()), E_ACCESSDENIED);
  EXPECT_EQ(Describe(diagram_.Get()), kWhole);
  EXPECT_EQ(StoredOperationCount(diagram_.Get()), 0);
  // Told yes, the tracker lets them run.
  tracker_.Log().answer = S_OK;
  // The removal takes AB, C and, with C, BC, so A has no link left when the reduction of A runs.
  // Both changed something, so both are stored.
  EXPECT_EQ(removal->Replay(diagram_.Get()), S_OK);
  EXPECT_EQ(reduction->Replay(diagram_.Get()), S_OK);
  EXPECT_EQ(Describe(diagram_.Get()), "B D | BD:B-D");
  EXPECT_EQ(StoredOperationCount(diagram_.Get()), 2);
  // Applied, neither asks.
  tracker_.Log().answer = E_ACCESSDENIED;
  CloseDiagram(&diagram_);
  diagram_ = OpenDiagram();
  // The refusing tracker is not consulted, so the operations run on the newly opened diagram to
  // the same end. The removal still has both names, since none was refused before.
  EXPECT_EQ(removal->Apply(diagram_.Get()), S_OK);
  EXPECT_EQ(reduction->Apply(diagram_.Get()), S_OK);
  EXPECT_EQ(Describe(diagram_.Get()), "B D | BD:B-D");
}

}  // namespace
}  // namespace orvo::testing
