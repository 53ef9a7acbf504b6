// Reducing nodes on a real diagram: isolated nodes, end nodes, nodes that
// links pass through (the shortest link, or the one a listener names, goes),
// loops, the rule told what replaced what, the vertices a moved link gains,
// and what the operation records and applies again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/geometry/interfaces.h"
#include "interfaces/elements.h"
#include "operations/operation_fixture.h"
#include "support/components/rule_doubles.h"

namespace orvo::testing {
namespace {

// Runs reductions on a real diagram whose nodes and links come from the stations and lines tables.
// The tests write rows, open the diagram, reduce named nodes with Replay or Apply, then compare
// the diagram's text, the operation's recorded parameters and the rule's journal.
class ReductionTest : public OperationFixture {
 protected:
  // The test's own diagram is closed before the base fixture takes down what it set up.
  void TearDown() override {
    CloseDiagram(&diagram_);
    OperationFixture::TearDown();
  }

  // A new reduce operation with its node names set and nothing else. ReducedLinkNames stays unset:
  // Replay fills it in, while a test that calls Apply without a Replay has to set it first.
  ComPtr<IMireloReplayableOperation> Reduction(std::initializer_list<const char16_t*> names) {
    ComPtr<IMireloReplayableOperation> operation =
        NewOperation(CLSID_MireloReplayableReduceOperation);
    EXPECT_EQ(operation->put_ElementNames(Names(names).GetAddress()), S_OK);
    return operation;
  }
  // What the rule was told, as "removed>surviving", in the order of the
  // node's incident links.
  std::vector<std::string> Told() const {
    // Journal entries of other rule calls are skipped, so a test can compare the replacements
    // alone.
    std::vector<std::string> told;
    for (const components_test::RuleCall& call : rules_.Journal()) {
      if (call.operation == "ReductionRule.OnElementReplaced") {
        told.push_back(Utf8(call.firstName) + ">" + Utf8(call.secondName));
      }
    }
    return told;
  }

  // The journal grows over the whole test, so a test that compares Told clears it just before the
  // call it looks at.
  components_test::RuleDoubles rules_;
  ComPtr<IMireloDiagram> diagram_;
};

// One diagram, the nodes to reduce in it, and what Replay must leave, record and tell the rule.
// Nodes are given as name, x and y, links as name, from and to.
struct ReductionCase {
  const char* what;
  std::initializer_list<Station> stations;
  std::initializer_list<Line> lines;
  std::initializer_list<const char16_t*> reduced;
  // A link that the listener names for a node.
  const char16_t* givenFor;
  // Null when no listener names a link; the operation then chooses by length.
  const char16_t* given;
  // Expected text of the diagram: node names, a bar, then links as name:from-to. "A B | NB:A-B"
  // means N is gone and NB now runs from A to B.
  const char* after;
  // ElementNames as Replay rewrites it, joined by commas. Names of no node drop out: Z, Q, B, A
  // becomes "Z,B,A".
  const char* nodes;
  // One entry for each reduced node, in the same order, empty where no link was recorded. ",BC,AB"
  // pairs Z with nothing, B with BC and A with AB.
  const char* links;
  std::vector<std::string> told;
  // What Apply leaves of the diagram as it was, when not what Replay left.
  const char* applied = nullptr;
};

TEST_F(ReductionTest, EachKindOfNodeIsReducedAsItsLinksAllow) {
  // The loop case, traced: NA has length 3 and NB 8, and the loop NN does not compete, so NA goes.
  // NN and NB move to A, each told as replacing first N, then NA. NN is still a loop, now at A, so
  // it goes too and is told as "NN>A". In the last case B loses BC (5 against 10), which makes AB
  // run from A to C; A is then an end node and takes AB with it, leaving C alone. The order of the
  // names therefore matters.
  const ReductionCase cases[] = {
      {"an isolated node", {{u"Z", 5, 5}, {u"A", 0, 0}}, {}, {u"Z"}, nullptr, nullptr, "A |", "Z",
       "", {}},
      {"an end node goes with its link",
       {{u"A", 0, 0}, {u"B", 10, 0}},
       {{u"AB", u"A", u"B"}},
       {u"A"},
       nullptr,
       nullptr,
       "B |",
       "A",
       "AB",
       {"A>B", "AB>B"}},
      {"a node between two links loses the shorter",
       {{u"A", 0, 1}, {u"N", 0, 0}, {u"B", 5, 0}},
       {{u"NA", u"N", u"A"}, {u"NB", u"N", u"B"}},
       {u"N"},
       nullptr,
       nullptr,
       "A B | NB:A-B",
       "N",
       "NA",
       {"N>NB", "NA>NB"}},
      {"the link a listener names goes, and the others move to its far end",
       {{u"A", 0, 1}, {u"N", 0, 0}, {u"B", 5, 0}, {u"C", -9, 0}},
       {{u"NA", u"N", u"A"}, {u"NB", u"N", u"B"}, {u"CN", u"C", u"N"}},
       {u"N"},
       u"N",
       u"CN",
       "A B C | NA:C-A NB:C-B",
       "N",
       "CN",
       {"N>NB", "CN>NB", "N>NA", "CN>NA"}},
      {"a loop is never the shortest, and a moved loop goes",
       {{u"N", 0, 0}, {u"A", 3, 0}, {u"B", 0, 8}},
       {{u"NN", u"N", u"N"}, {u"NA", u"N", u"A"}, {u"NB", u"N", u"B"}},
       {u"N"},
       nullptr,
       nullptr,
       "A B | NB:A-B",
       "N",
       "NA",
       {"N>NN", "NA>NN", "N>NB", "NA>NB", "NN>A"}},
      {"a loop that is named takes every link of its node",
       {{u"N", 0, 0}, {u"A", 3, 0}, {u"B", 0, 8}},
       {{u"NN", u"N", u"N"}, {u"NA", u"N", u"A"}, {u"NB", u"N", u"B"}},
       {u"N"},
       u"N",
       u"NN",
       "A B |",
       "N",
       "",
       {"N>NB", "NN>NB", "N>NA", "NN>NA"},
       // What was recorded names no link: applied again, the shortest goes.
       "A B | NB:A-B"},
      {"a named link that does not end at the node is not taken",
       {{u"A", 0, 1}, {u"N", 0, 0}, {u"B", 5, 0}, {u"X", 50, 50}, {u"Y", 60, 60}},
       {{u"NA", u"N", u"A"}, {u"NB", u"N", u"B"}, {u"XY", u"X", u"Y"}},
       {u"N"},
       u"N",
       u"XY",
       "A B X Y | NB:A-B XY:X-Y",
       "N",
       "NA",
       {"N>NB", "NA>NB"}},
      {"nodes one after the other",
       {{u"A", 0, 0}, {u"B", 10, 0}, {u"C", 15, 0}, {u"Z", 5, 5}},
       {{u"AB", u"A", u"B"}, {u"BC", u"B", u"C"}},
       {u"Z", u"Q", u"B", u"A"},
       nullptr,
       nullptr,
       "C |",
       "Z,B,A",
       ",BC,AB",
       {"B>AB", "BC>AB", "A>C", "AB>C"}},
  };
  for (const ReductionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The diagram of the case before is closed before its rows are deleted, and the new one is
    // opened once the new rows are in.
    CloseDiagram(&diagram_);
    Execute(u"DELETE FROM stations");
    Execute(u"DELETE FROM lines");
    Stations(c.stations);
    Lines(c.lines);
    diagram_ = OpenDiagram();
    ASSERT_TRUE(diagram_);
    // The link is looked up in the open diagram, as the sink must name the very feature that the
    // reduction will meet. The tests pass 2 here for links and 1 for nodes.
    ComPtr<IMireloFeature> given =
        c.given ? FeatureOf(diagram_.Get(), 2, c.given) : ComPtr<IMireloFeature>();
    ChoosingSink* sink = AdviseSink();
    if (c.givenFor) sink->reduceWith.push_back({Utf8(c.givenFor), given.Get()});
    // Drops the calls of earlier cases, so that Told sees this replay alone.
    rules_.ClearJournal();
    ComPtr<IMireloReplayableOperation> reduction = Reduction(c.reduced);
    EXPECT_EQ(reduction->Replay(diagram_.Get()), S_OK);
    EXPECT_EQ(Describe(diagram_.Get()), c.after);
    // Replay has rewritten both parameters with what it really did, and Apply below works from
    // these values.
    EXPECT_EQ(ParameterText(reduction.Get(), u"ElementNames"), c.nodes);
    EXPECT_EQ(ParameterText(reduction.Get(), u"ReducedLinkNames"), c.links);
    EXPECT_EQ(Told(), c.told);
    // A replay that reduced something stores itself in the diagram once.
    EXPECT_EQ(StoredOperationCount(diagram_.Get()), 1);
    // The listener goes before Apply, so a link that it named can be taken again only from the
    // recorded names. The reference to the link is dropped before its diagram is closed.
    Unadvise();
    given = nullptr;

    // Applied on the diagram as it was, it does the same, quietly.
    CloseDiagram(&diagram_);
    // The rows were not changed, so opening again brings back the nodes and links that the replay
    // removed.
    diagram_ = OpenDiagram();
    EXPECT_EQ(reduction->Apply(diagram_.Get()), S_OK);
    EXPECT_EQ(Describe(diagram_.Get()), c.applied ? c.applied : c.after);
    // Unlike Replay, Apply adds nothing to the stored operations.
    EXPECT_EQ(StoredOperationCount(diagram_.Get()), 0);
  }
}

// The names of the node's incident links, in the order the node gives them.
std::vector<std::string> IncidentLinkNames(IMireloFeature* node) {
  std::vector<std::string> names;
  ComPtr<IEnumMireloFeatureLink> links;
  ComPtr<IMireloFeature>(node).As<IMireloFeatureNode>()->get_IncidentFeatureLinks(3, links.Put());
  ComPtr<IMireloFeatureLink> link;
  // Stops at the first answer that is not S_OK or that gives no link; without an enumerator the
  // list stays empty.
  while (links && links->Next(link.Put()) == S_OK && link) {
    names.push_back(FeatureName(link.As<IMireloFeature>().Get()));
  }
  return names;
}

// The order of incident links is the node's own affair, so the test asks for it instead of
// assuming one. It has to ask before Replay, which removes N.
TEST_F(ReductionTest, OfLinksOfOneLengthTheLastTheNodeGivesGoes) {
  // N at the middle of a cross, every arm of length 5; a longer arm to D.
  Stations({{u"N", 0, 0}, {u"A", 5, 0}, {u"B", 0, 5}, {u"C", -5, 0}, {u"D", 0, -9}});
  Lines({{u"NA", u"N", u"A"}, {u"NB", u"N", u"B"}, {u"CN", u"C", u"N"}, {u"ND", u"N", u"D"}});
  diagram_ = OpenDiagram();
  ASSERT_TRUE(diagram_);
  std::vector<std::string> incident = IncidentLinkNames(FeatureOf(diagram_.Get(), 1, u"N").Get());
  // ND has length 9 and can't be the shortest. The three arms of length 5 remain, and the last of
  // them must be the one recorded.
  incident.erase(std::remove(incident.begin(), incident.end(), "ND"), incident.end());
  ASSERT_EQ(incident.size(), 3u);
  ComPtr<IMireloReplayableOperation> reduction = Reduction({u"N"});
  ASSERT_EQ(reduction->Replay(diagram_.Get()), S_OK);
  EXPECT_EQ(ParameterText(reduction.Get(), u"ReducedLinkNames"), incident.back());
}

// Such a replay still answers S_OK, but it records no link names and stores nothing. Both cases
// share one diagram, since neither may change it.
TEST_F(ReductionTest, AReductionThatReducedNothingIsNotKept) {
  Stations({{u"A", 0, 0}, {u"B", 10, 0}});
  Lines({{u"AB", u"A", u"B"}});
  diagram_ = OpenDiagram();
  ChoosingSink* sink = AdviseSink();
  sink->keep = {"A"};
  struct Case {
    const char* what;
    std::initializer_list<const char16_t*> names;
  };
  const Case cases[] = {
      {"every node kept by a listener", {u"A"}},
      {"names of no node", {u"AB", u"Q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<IMireloReplayableOperation> reduction = Reduction(c.names);
    EXPECT_EQ(reduction->Replay(diagram_.Get()), S_OK);
    EXPECT_EQ(Describe(diagram_.Get()), "A B | AB:A-B");
    EXPECT_EQ(ParameterText(reduction.Get(), u"ReducedLinkNames"), "(none)");
    EXPECT_EQ(StoredOperationCount(diagram_.Get()), 0);
  }
  // A null list of names counts as nothing to reduce, not as an error.
  VARIANT null;
  VariantInit(&null);
  null.vt = VT_NULL;
  ComPtr<IMireloReplayableOperation> unnamed = NewOperation(CLSID_MireloReplayableReduceOperation);
  ASSERT_EQ(unnamed->SetParameter(BString(u"ElementNames").Get(), null), S_OK);
  EXPECT_EQ(unnamed->Replay(diagram_.Get()), S_OK);
  EXPECT_EQ(StoredOperationCount(diagram_.Get()), 0);
  // Names that are no list are refused.
  ASSERT_EQ(unnamed->SetParameter(BString(u"ElementNames").Get(), Variant(LONG{1}).Get()), S_OK);
  EXPECT_EQ(unnamed->Replay(diagram_.Get()), E_FAIL);
}

// Both ways of running the operation must fail before they touch the diagram, or it would be left
// half reduced.
TEST_F(ReductionTest, ARuleWithoutItsReductionInterfaceStopsTheReductionBeforeAnyStep) {
  Stations({{u"A", 0, 0}, {u"B", 10, 0}});
  Lines({{u"AB", u"A", u"B"}});
  diagram_ = OpenDiagram();
  rules_.RefuseReductionInterface();
  ComPtr<IMireloReplayableOperation> reduction = Reduction({u"A"});
  EXPECT_EQ(reduction->Replay(diagram_.Get()), E_FAIL);
  // Apply also fails when the link names are not set, so they are given here to leave the rule as
  // the reason for the failure.
  ASSERT_EQ(reduction->SetParameter(BString(u"ReducedLinkNames").Get(), Names({u"AB"}).Get()),
            S_OK);
  EXPECT_EQ(reduction->Apply(diagram_.Get()), E_FAIL);
  EXPECT_EQ(Describe(diagram_.Get()), "A B | AB:A-B");
  EXPECT_EQ(StoredOperationCount(diagram_.Get()), 0);
}

// NA has length 1 and NB 5, so the result shows which link went. Taking NB leaves NA running from
// B to A; falling back to the shortest takes NA and leaves NB from A to B. With NB and NA given
// for the one node N, the second name is not used.
TEST_F(ReductionTest, ApplyPairsEachNodeWithItsLinkAndTakesMissingEntriesAsNone) {
  struct Case {
    const char* what;
    std::initializer_list<const char16_t*> nodes;
    std::initializer_list<const char16_t*> links;
    HRESULT answer;
    const char* after;
  };
  const Case cases[] = {
      {"the paired link goes", {u"N"}, {u"NB"}, S_OK, "A B | NA:B-A"},
      {"fewer links than nodes: the shortest goes", {u"N"}, {}, S_OK, "A B | NB:A-B"},
      {"more links than nodes", {u"N"}, {u"NB", u"NA"}, S_OK, "A B | NA:B-A"},
      {"a link name of no link", {u"N"}, {u"QQ"}, S_OK, "A B | NB:A-B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseDiagram(&diagram_);
    Execute(u"DELETE FROM stations");
    Execute(u"DELETE FROM lines");
    Stations({{u"A", 0, 1}, {u"N", 0, 0}, {u"B", 5, 0}});
    Lines({{u"NA", u"N", u"A"}, {u"NB", u"N", u"B"}});
    diagram_ = OpenDiagram();
    ComPtr<IMireloReplayableOperation> reduction = Reduction(c.nodes);
    // An empty list is a valid value and means that no node has a link named. It differs from a
    // parameter that was never set, which Apply refuses below.
    const Variant links = c.links.size() ? Names(c.links) : EmptyNameArray();
    ASSERT_EQ(reduction->SetParameter(BString(u"ReducedLinkNames").Get(), links.Get()), S_OK);
    EXPECT_EQ(reduction->Apply(diagram_.Get()), c.answer);
    EXPECT_EQ(Describe(diagram_.Get()), c.after);
  }
  // Link names that are no list are refused.
  ComPtr<IMireloReplayableOperation> reduction = Reduction({u"N"});
  // Nothing has set ReducedLinkNames on this new operation.
  EXPECT_EQ(reduction->Apply(diagram_.Get()), E_FAIL);
  // A single string is refused as well, even though it is the name of a link.
  ASSERT_EQ(reduction->SetParameter(BString(u"ReducedLinkNames").Get(), Variant(u"NB").Get()),
            S_OK);
  EXPECT_EQ(reduction->Apply(diagram_.Get()), E_FAIL);
}

ComPtr<IPoint> PointAt(double x, double y) {
  ComPtr<IPoint> point;
  EXPECT_EQ(QvCreateInstance(CLSID_Point, &point), S_OK);
  point->PutCoords(x, y);
  return point;
}

// The vertices between a link's ends, in the link's own direction, as "(x y)" one after the other.
// Coordinates are cut to whole numbers, so the test places its vertices on whole ones.
std::string VerticesOf(IMireloFeature* link) {
  ComPtr<IMireloFeatureLinkGeometry> geometry =
      ComPtr<IMireloFeature>(link).As<IMireloFeatureLinkGeometry>();
  LONG count = 0;
  geometry->get_VertexCount(&count);
  std::string text;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IPoint> vertex;
    geometry->GetVertex(i, vertex.Put());
    double x = 0, y = 0;
    if (vertex) vertex->QueryCoords(&x, &y);
    text += "(" + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) +
            ")";
  }
  return text;
}

// Replay joins the moved link's course to that of the removed one: its own vertices, the old place
// of N, then the removed link's vertices leading away from N. A link that started at N gets the
// same points in front, in reverse. NA is the shorter by either measure: 3 against 9 between the
// ends, about 5.1 against 12.1 through the vertices.
TEST_F(ReductionTest, AMovedLinkKeepsItsCourseThroughTheNodeAndTheRemovedLink) {
  // N at (0 0); NA, the shorter, bends through (1 1); the moved link bends
  // through (4 4). Each of the four ways the two links can run.
  struct Case {
    const char* what;
    Line removed;
    Line moved;
    const char* vertices;
  };
  const Case cases[] = {
      {"the moved link ends at the node, the removed link starts there", {u"NA", u"N", u"A"},
       {u"BN", u"B", u"N"}, "(4 4)(0 0)(1 1)(2 2)"},
      {"both end at the node", {u"AN", u"A", u"N"}, {u"BN", u"B", u"N"}, "(4 4)(0 0)(1 1)(2 2)"},
      {"the moved link starts at the node, the removed link too", {u"NA", u"N", u"A"},
       {u"NB", u"N", u"B"}, "(2 2)(1 1)(0 0)(4 4)"},
      {"the moved link starts at the node, the removed link ends there", {u"AN", u"A", u"N"},
       {u"NB", u"N", u"B"}, "(2 2)(1 1)(0 0)(4 4)"},
  };
  for (const Case& c : cases) {
    // Applied, the operation moves the link's end and leaves its vertices.
    for (const bool replayed : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (replayed ? ", replayed" : ", applied"));
      // Both runs reduce N, so the diagram is built afresh for the replayed and for the applied
      // one.
      CloseDiagram(&diagram_);
      Execute(u"DELETE FROM stations");
      Execute(u"DELETE FROM lines");
      Stations({{u"N", 0, 0}, {u"A", 3, 0}, {u"B", 0, 9}});
      Lines({c.removed, c.moved});
      diagram_ = OpenDiagram();
      ComPtr<IMireloFeature> removed = FeatureOf(diagram_.Get(), 2, c.removed.name);
      ComPtr<IMireloFeature> moved = FeatureOf(diagram_.Get(), 2, c.moved.name);
      ASSERT_TRUE(removed && moved);
      ComPtr<IMireloFeatureLinkGeometry> removedGeometry =
          removed.As<IMireloFeatureLinkGeometry>();
      // The removed link's vertices in its own direction: from N (1 1) then
      // (2 2), or the other way when it runs towards N.
      const bool fromNode = std::u16string(c.removed.from) == u"N";
      ASSERT_EQ(removedGeometry->AddVertex(PointAt(fromNode ? 1 : 2, fromNode ? 1 : 2).Get()),
                S_OK);
      ASSERT_EQ(removedGeometry->AddVertex(PointAt(fromNode ? 2 : 1, fromNode ? 2 : 1).Get()),
                S_OK);
      ASSERT_EQ(moved.As<IMireloFeatureLinkGeometry>()->AddVertex(PointAt(4, 4).Get()), S_OK);
      ComPtr<IMireloReplayableOperation> reduction = Reduction({u"N"});
      if (replayed) {
        ASSERT_EQ(reduction->Replay(diagram_.Get()), S_OK);
        EXPECT_EQ(ParameterText(reduction.Get(), u"ReducedLinkNames"), Utf8(c.removed.name));
      } else {
        // Apply is run without a Replay before it, so the link to remove has to be given by hand.
        ASSERT_EQ(reduction->SetParameter(BString(u"ReducedLinkNames").Get(),
                                          Names({c.removed.name}).Get()),
                  S_OK);
        ASSERT_EQ(reduction->Apply(diagram_.Get()), S_OK);
        // The end that was at N is now at A, and the end at B stays: NB reads A-B, BN reads B-A.
        EXPECT_EQ(Describe(diagram_.Get()), "A B | " + Utf8(c.moved.name) + ":" +
                                                (Utf8(c.moved.from) == "N" ? "A-B" : "B-A"));
      }
      // The moved link survives the reduction, so the reference taken before it still serves to
      // read the vertices.
      EXPECT_EQ(VerticesOf(moved.Get()), replayed ? c.vertices : "(4 4)");
    }
  }
}

}  // namespace
}  // namespace orvo::testing
