// Nodes on links: their point along the reference link, their position read
// and put in either mode, their reference link given by attribute, by row or
// by the public setter, the lists of the links they stand on, their rows,
// and their removal once their link is gone.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "element_kinds_fixture.h"
#include "elements/point_parts.h"
#include "framework/create_instance.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// An edge that answers IMireloLink and nothing of a link's own side, as a
// sublink does.
class EdgeOnly final : public Unknown, public StubOf<EdgeOnly, IMireloLink> {
 protected:
  // FindInterface fills the out pointer for IMireloLink, and whatever else is asked for goes on to
  // Unknown. The setter test leans on this: it can pass a valid, non-null IMireloLink, so the
  // refusal comes from what the object does not answer and not from a missing pointer.
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloLink>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

// The reference link L1 runs from A (0, 0) through the vertex (100, 0) to
// B (100, 100): 200 long, its three quarters at (100, 50).
class NodeOnLinkTest : public ElementKindsTest {
 protected:
  // The base fixture goes first because the element makers and net_ come from it. Both nodes are
  // moved before the link is connected and the vertex is added after, so the link has its ends
  // when it takes its shape. The closing flush commits the set-up's own changes before a test body
  // starts.
  void SetUp() override {
    ElementKindsTest::SetUp();
    a_ = Node(u"A");
    b_ = Node(u"B");
    MoveTo(a_.Get(), 0, 0);
    MoveTo(b_.Get(), 100, 100);
    link_ = Link(u"L1");
    Connect(link_.Get(), a_.Get(), b_.Get());
    // Without this vertex the link would be the straight diagonal from (0, 0) to (100, 100), about
    // 141 long. With it there are two segments of 100, so a fraction f lies at the distance 200 *
    // f and every expected point can be worked out by hand.
    ASSERT_EQ(link_.As<IMireloFeatureLinkGeometry>()->AddVertex(NewPoint(100, 0).Get()), S_OK);
    ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  }
  // The members would otherwise live until the fixture's destructor, which runs after TearDown.
  // They are let go here so that no element is still held by this class when the base takes down
  // what it set up.
  void TearDown() override {
    a_ = b_ = link_ = nullptr;
    ElementKindsTest::TearDown();
  }

  // A node on link of the class, on `link` (none: not placed) at `position`.
  ComPtr<IMireloElement> OnLink(std::u16string_view name, IMireloElement* link, double position,
                                VARIANT_BOOL relative = VARIANT_TRUE) {
    ComPtr<IMireloElement> node = Make(nodesOnLinks_, name);
    if (!node) return node;
    ComPtr<IMireloNodeOnLinkImpl> impl = node.As<IMireloNodeOnLinkImpl>();
    // The position goes in before the link. The attach below is given 0 and VARIANT_FALSE, but it
    // keeps a position and mode already set: a relative 0.25 ends up at (50, 0), not at the
    // distance 0.25. Callers can therefore store a value outside the range or a NaN, which this
    // side accepts.
    EXPECT_EQ(impl->PutPosition(position, relative), S_OK);
    if (link) {
      EXPECT_EQ(impl->AttachToReferenceLink(ComPtr<IMireloElement>(link).As<IMireloLink>().Get(), 0,
                                            VARIANT_FALSE, 0),
                S_OK);
    }
    return node;
  }
  // Asks without a context, so no port offset takes part. The result code is dropped: a test that
  // expects no point must call get_Geometry itself and look at the code, as the tests without a
  // link do.
  static std::pair<double, double> PointOf(IMireloElement* node) {
    ComPtr<IPoint> point;
    ComPtr<IMireloElement>(node).As<IMireloFeatureNodeOnLinkGeometry>()->get_Point(nullptr,
                                                                                   point.Put());
    return CoordsOf(point.Get());
  }
  // Reads through the implementation side, which hands out the mode together with the number, so
  // the value comes back as stored with no conversion. The feature side's GetPosition is the one
  // that converts to the mode asked for. The starting -1 is also a valid stored fraction, so it is
  // no sure sign of a failed call.
  static double StoredPosition(IMireloElement* node) {
    double position = -1;
    VARIANT_BOOL relative = 0;
    ComPtr<IMireloElement>(node).As<IMireloNodeOnLinkImpl>()->GetPosition(&position, &relative);
    return position;
  }
  // The names of the nodes a link lists as standing on it.
  static std::vector<std::u16string> NodesListedOn(IMireloElement* link) {
    ComPtr<IEnumMireloNodeOnLink> nodes;
    EXPECT_EQ(ComPtr<IMireloElement>(link).As<IMireloReferenceLink>()->get_NodesOnLink(nodes.Put()),
              S_OK);
    // Names are gathered in the enumeration's order and without merging equal ones. Comparing with
    // a list that holds P once therefore also proves that the node was not entered twice.
    std::vector<std::u16string> names;
    ComPtr<IMireloNodeOnLink> node;
    while (nodes && nodes->Next(node.Put()) == S_OK && node) {
      BString name;
      node.As<IMireloElement>()->get_Name(name.Put());
      names.emplace_back(name.View());
    }
    return names;
  }
  // Null comes back both when the node has no link and when the call fails. Where the difference
  // matters, as for a removed node, the tests call get_ReferenceLink themselves and check its
  // code.
  static ComPtr<IMireloLink> LinkOf(IMireloElement* node) {
    ComPtr<IMireloLink> link;
    ComPtr<IMireloElement>(node).As<IMireloNodeOnLink>()->get_ReferenceLink(link.Put());
    return link;
  }

  ComPtr<IMireloElement> a_, b_, link_;
};

TEST_F(NodeOnLinkTest, ItsClassMakesItRegisteredAndBoundByItsIdentifier) {
  ComPtr<IMireloElement> node = Make(nodesOnLinks_, u"P");
  ASSERT_TRUE(node);
  EXPECT_TRUE(IsRegistered(4, u"P"));
  CLSID clsid{};
  // The class identifier is asked of the element that the element class made, and the same
  // identifier is then given to QvCreateInstance. Both ways of making the object are thus tied to
  // one CLSID.
  ASSERT_EQ(Base(node.Get())->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_MireloNodeOnLink);
  // The object map makes it too, by its class identifier.
  ComPtr<IMireloNodeOnLink> made;
  EXPECT_EQ(QvCreateInstance(CLSID_MireloNodeOnLink, &made), S_OK);
  EXPECT_TRUE(made);
  // No link: no point, and the node is relative.
  ComPtr<IGeometry> geometry;
  EXPECT_EQ(node.As<IMireloElementImpl>()->get_Geometry(nullptr, geometry.Put()), E_FAIL);
  double position = -1;
  VARIANT_BOOL relative = 0;
  // The mode variable starts at 0, which is VARIANT_FALSE, so reading VARIANT_TRUE shows that the
  // call wrote it. A node made without any attribute is relative.
  ASSERT_EQ(node.As<IMireloNodeOnLinkImpl>()->GetPosition(&position, &relative), S_OK);
  EXPECT_EQ(relative, VARIANT_TRUE);
}

TEST_F(NodeOnLinkTest, ItsPointLiesAtItsClampedPositionAlongTheLink) {
  // Each expected point is a distance walked along the 200 long line. The fraction 0.25 is 50, on
  // the first segment. The fraction -0.25 is 200 - 50 = 150, which is 50 up the second segment:
  // (100, 50). The distance -50 also gives 150. Outside the range the nearer end is taken, so
  // -300, below -200, is the origin, and a NaN goes to the origin in both modes.
  const struct {
    const char* what;
    double position;
    VARIANT_BOOL relative;
    std::pair<double, double> point;
  } cases[] = {
      {"a quarter", 0.25, VARIANT_TRUE, {50, 0}},
      {"a negative fraction counts back from the extremity", -0.25, VARIANT_TRUE, {100, 50}},
      {"below minus one: the origin", -1.5, VARIANT_TRUE, {0, 0}},
      {"above one: the extremity", 1.2, VARIANT_TRUE, {100, 100}},
      {"a relative NaN: the origin", kNaN, VARIANT_TRUE, {0, 0}},
      {"a relative infinity: the extremity", kInfinity, VARIANT_TRUE, {100, 100}},
      {"a distance past the vertex", 150, VARIANT_FALSE, {100, 50}},
      {"a distance above the length: the extremity", 250, VARIANT_FALSE, {100, 100}},
      {"a negative distance counts back", -50, VARIANT_FALSE, {100, 50}},
      {"below minus the length: the origin", -300, VARIANT_FALSE, {0, 0}},
      {"an absolute NaN: the origin", kNaN, VARIANT_FALSE, {0, 0}},
      {"a negative infinity: the origin", -kInfinity, VARIANT_FALSE, {0, 0}},
  };
  for (const auto& c : cases) {
    ComPtr<IMireloElement> node = OnLink(u"P", link_.Get(), c.position, c.relative);
    // The pairs are compared exactly. That works because the fractions inside the range are
    // quarters, whose products with 200 carry no rounding, and the other values are clamped to an
    // end before they could.
    EXPECT_EQ(PointOf(node.Get()), c.point) << c.what;
    // Every round makes its node under the name P on the same link, so the node of this round is
    // removed before the next one takes the name.
    ASSERT_EQ(node.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
  }
}

TEST_F(NodeOnLinkTest, PositionsConvertBetweenModesAndClampOnlyInTheirOwnMode) {
  // The factor between the modes is the length 200. The fraction 1.5 given to an absolute node
  // becomes 1.5 * 200 = 300 and stays there, though the link ends at 200; the distance -500 given
  // to a relative node becomes -500 / 200 = -2.5. Only a value given in the node's own mode is
  // clamped, to -1 up to 1 or to -200 up to 200.
  const struct {
    const char* what;
    VARIANT_BOOL stored;
    VARIANT_BOOL given;
    double value;
    double kept;
  } cases[] = {
      {"a fraction into a distance, unclamped", VARIANT_FALSE, VARIANT_TRUE, 1.5, 300},
      {"a distance into a fraction, unclamped", VARIANT_TRUE, VARIANT_FALSE, -500, -2.5},
      {"a fraction clamped to one", VARIANT_TRUE, VARIANT_TRUE, 1.5, 1},
      {"a fraction clamped to minus one", VARIANT_TRUE, VARIANT_TRUE, -3, -1},
      {"a distance clamped to the length", VARIANT_FALSE, VARIANT_FALSE, 250, 200},
      {"a distance clamped to minus the length", VARIANT_FALSE, VARIANT_FALSE, -250, -200},
  };
  for (const auto& c : cases) {
    ComPtr<IMireloElement> node = OnLink(u"P", link_.Get(), 0, c.stored);
    ComPtr<IMireloFeatureNodeOnLinkGeometry> geometry = node.As<IMireloFeatureNodeOnLinkGeometry>();
    ASSERT_EQ(geometry->PutPosition(nullptr, c.given, c.value), S_OK) << c.what;
    EXPECT_EQ(StoredPosition(node.Get()), c.kept) << c.what;
    // The mode is the node's own: it never changes by a put.
    double read = 0;
    // Asking in the stored mode must give the kept number unchanged. Had the put switched the mode
    // in the first case, the node would hold 300 as a fraction, and reading it as a distance would
    // give 60000.
    ASSERT_EQ(geometry->GetPosition(nullptr, c.stored, &read), S_OK);
    EXPECT_EQ(read, c.kept) << c.what;
    ASSERT_EQ(node.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
    // The removal alone would leave the round's position change for later, so the flush settles it
    // before the next node named P is made.
    ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  }
}

TEST_F(NodeOnLinkTest, APositionReadInTheOtherModeUsesTheLengthAndOneForALinkOfNoLength) {
  ComPtr<IMireloElement> relative = OnLink(u"R", link_.Get(), 0.25);
  double read = 0;
  ASSERT_EQ(
      relative.As<IMireloFeatureNodeOnLinkGeometry>()->GetPosition(nullptr, VARIANT_FALSE, &read),
      S_OK);
  // The stored fraction is multiplied by the length: 0.25 * 200 = 50.
  EXPECT_EQ(read, 50);
  // A link from B back to B has no length: the distance is its own fraction.
  ComPtr<IMireloElement> loop = Link(u"L2");
  Connect(loop.Get(), b_.Get(), b_.Get());
  // Thirty is far beyond the end of a link of length 0, yet reading it as a fraction gives 30 / 1
  // = 30. With the real length as the divisor the result would be infinite.
  ComPtr<IMireloElement> absolute = OnLink(u"D", loop.Get(), 30, VARIANT_FALSE);
  ASSERT_EQ(
      absolute.As<IMireloFeatureNodeOnLinkGeometry>()->GetPosition(nullptr, VARIANT_TRUE, &read),
      S_OK);
  EXPECT_EQ(read, 30);
}

TEST_F(NodeOnLinkTest, APositionPutInTheOtherModeOnALinkOfNoLengthIsKeptAsGiven) {
  // A link from B back to B has no length: one stands in for it.
  ComPtr<IMireloElement> loop = Link(u"L2");
  Connect(loop.Get(), b_.Get(), b_.Get());
  // With one as the length, 30 / 1 = 30 and 0.4 * 1 = 0.4, so both values survive the conversion.
  // With the real length of 0 the first would become infinite and the second would be lost as 0.
  // The 30 is not clamped to 1 either, since a value converted from the other mode is left as it
  // comes.
  const struct {
    const char* what;
    VARIANT_BOOL stored;
    VARIANT_BOOL given;
    double value;
  } cases[] = {
      {"a distance given to a relative node", VARIANT_TRUE, VARIANT_FALSE, 30},
      {"a fraction given to an absolute node", VARIANT_FALSE, VARIANT_TRUE, 0.4},
  };
  for (const auto& c : cases) {
    ComPtr<IMireloElement> node = OnLink(u"P", loop.Get(), 0, c.stored);
    ASSERT_EQ(node.As<IMireloFeatureNodeOnLinkGeometry>()->PutPosition(nullptr, c.given, c.value),
              S_OK)
        << c.what;
    // The value is read back unconverted, so this looks at what the put stored and not at a second
    // conversion that might undo the first.
    EXPECT_EQ(StoredPosition(node.Get()), c.value) << c.what;
    ASSERT_EQ(node.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
    ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  }
}

TEST_F(NodeOnLinkTest, APositionThatIsNoNumberIsRefusedBeforeAnyAnnouncement) {
  // OnLink works through the implementation side and announces nothing, so the pending bits are 0
  // from the start and the check below needs no flush before it.
  ComPtr<IMireloElement> node = OnLink(u"P", link_.Get(), 0.5);
  // Both modes are tried because one of them needs a conversion and the other does not: the node
  // is relative, so VARIANT_TRUE is its own mode. The refusal belongs to this public side; the
  // implementation side takes a NaN, which then places the node at the origin.
  for (const VARIANT_BOOL relative : {VARIANT_TRUE, VARIANT_FALSE}) {
    EXPECT_EQ(node.As<IMireloFeatureNodeOnLinkGeometry>()->PutPosition(nullptr, relative, kNaN),
              E_INVALIDARG);
  }
  EXPECT_EQ(Base(node.Get())->PendingBits(), 0u);
  EXPECT_EQ(StoredPosition(node.Get()), 0.5);
}

TEST_F(NodeOnLinkTest, ThePointFollowsTheLinkAndTheLinksOwnGeometryStaysUntouched) {
  ComPtr<IMireloElement> node = OnLink(u"P", link_.Get(), 0.75);
  // 0.75 * 200 = 150: the whole first segment and 50 of the second.
  EXPECT_EQ(PointOf(node.Get()), std::make_pair(100.0, 50.0));
  ComPtr<IGeometry> own;
  ASSERT_EQ(link_.As<IMireloElementImpl>()->get_Geometry(nullptr, own.Put()), S_OK);
  VARIANT_BOOL aware = VARIANT_TRUE;
  // Finding a point along the link must not leave a mark on the link's own shape. If the node
  // worked on that object directly and turned measures on, awareness would show here as
  // VARIANT_TRUE. The variable starts as VARIANT_TRUE so that a call that writes nothing also
  // fails the test.
  ASSERT_EQ(own.As<IMeasureAware>()->get_MeasureAware(&aware), S_OK);
  EXPECT_EQ(aware, VARIANT_FALSE);
  // The link passes its shape change on: the cached point goes.
  MoveTo(b_.Get(), 100, 300);
  // The second segment is now 300 long and the whole link 400, so 0.75 lies at 300, which is 200
  // up from the vertex. A point kept from before the move would still be (100, 50).
  EXPECT_EQ(PointOf(node.Get()), std::make_pair(100.0, 200.0));
  ASSERT_EQ(link_.As<IMireloElementImpl>()->get_Geometry(nullptr, own.Put()), S_OK);
  ASSERT_EQ(own.As<IMeasureAware>()->get_MeasureAware(&aware), S_OK);
  EXPECT_EQ(aware, VARIANT_FALSE);
}

TEST_F(NodeOnLinkTest, ThePointIsFoundInTheNodesReferenceAndTheLinkKeepsItsOwn) {
  const ComPtr<IMireloElement> link = LinkInGrid(u"Shifted").link;
  // The link's shape is now held in a reference of its own, shifted by 100, so the same place has
  // different numbers in it. The returned reference is kept to compare with the one the shape
  // still has at the end.
  ComPtr<ISpatialReference> shifted = ShiftLinkShape(link.Get(), 100);
  ComPtr<IGeometry> own;

  ComPtr<IMireloElement> node = OnLink(u"P", link.Get(), 0.25);
  // In the node's reference the link starts at x = 0, so a quarter of its length of 100 is 25.
  // Measured in the link's own numbers, which start at -100, the same place would read -75.
  EXPECT_EQ(PointOf(node.Get()), std::make_pair(25.0, 0.0));
  ASSERT_EQ(link.As<IMireloElementImpl>()->get_Geometry(nullptr, own.Put()), S_OK);
  ComPtr<ISpatialReference> kept;
  ASSERT_EQ(own->get_SpatialReference(kept.Put()), S_OK);
  // Identity is compared, not equal content: the shape must still have the very reference it was
  // given. Together with the start at -100 this shows that the shape was not projected in place to
  // find the node's point.
  EXPECT_TRUE(IsSameObject(kept.Get(), shifted.Get()));
  ComPtr<IPoint> start;
  ASSERT_EQ(own.As<ICurve>()->get_FromPoint(start.Put()), S_OK);
  EXPECT_EQ(CoordsOf(start.Get()), std::make_pair(-100.0, 0.0));
  VARIANT_BOOL aware = VARIANT_TRUE;
  ASSERT_EQ(own.As<IMeasureAware>()->get_MeasureAware(&aware), S_OK);
  EXPECT_EQ(aware, VARIANT_FALSE);
}

TEST_F(NodeOnLinkTest, OnALinkAttachedToAPortThePointIsFoundAgainForEveryContext) {
  // In the context, A's port 2 stands 5 to the right of A and 5 below it.
  ComPtr<IMireloDiagramSymbologyImpl> symbology = diagram_.As<IMireloDiagramSymbologyImpl>();
  ComPtr<IUnknown> context = NewToken();
  // The steps build on each other: the context must be registered before it gets a cell, AddCell
  // writes the cell number that the port offset needs, and SetSymbol ties that number to A under
  // the context's key so that A finds its cell.
  ASSERT_EQ(symbology->RegisterContext(NewToken().Get(), context.Get(), VARIANT_FALSE), S_OK);
  ULONG cell = 0;
  ASSERT_EQ(symbology->AddCell(context.Get(), a_.Get(), 0.0, &cell), S_OK);
  ASSERT_EQ(symbology->SetPortOffset(context.Get(), cell, 2, 5, -5), S_OK);
  ASSERT_EQ(
      a_.As<IMireloElementSymbologyImpl>()->SetSymbol(point_parts::CellKeyOf(context.Get()), cell),
      S_OK);
  ComPtr<IMireloElement> ported = Link(u"L2");
  // The link leaves A by port 2, the one with the offset. The node is then put at position 0, so
  // its point is the link's start and shows the offset in full: (0 + 5, 0 - 5) = (5, -5).
  Connect(ported.Get(), a_.Get(), b_.Get(), 2, 0);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  ComPtr<IMireloElement> node = OnLink(u"P", ported.Get(), 0);
  const auto pointIn = [&](IUnknown* in) {
    ComPtr<IGeometry> geometry;
    EXPECT_EQ(node.As<IMireloElementImpl>()->get_Geometry(in, geometry.Put()), S_OK);
    return CoordsOf(geometry.As<IPoint>().Get());
  };
  // The order matters: without a context, in the context, then without one again. The second call
  // would fail if the first point were reused for the context, and the third if the context's
  // point were kept for everyone.
  EXPECT_EQ(pointIn(nullptr), std::make_pair(0.0, 0.0));
  EXPECT_EQ(pointIn(context.Get()), std::make_pair(5.0, -5.0));
  EXPECT_EQ(pointIn(nullptr), std::make_pair(0.0, 0.0));
}

TEST_F(NodeOnLinkTest, AnEdgeEndingAtItTakesItsPointAsTheEndPoint) {
  ComPtr<IMireloElement> node = OnLink(u"P", link_.Get(), 0.25);
  ComPtr<IMireloElement> edge = Link(u"L2");
  // ConnectEnds is called here directly, with a node on link as the origin. The new link's start
  // must be found through that node: 0.25 of 200 is (50, 0).
  ASSERT_EQ(edge.As<IMireloLinkImpl>()->ConnectEnds(node.Get(), 0, b_.Get(), 0, nullptr), S_OK);
  ComPtr<IPoint> origin;
  ASSERT_EQ(edge.As<IMireloFeatureLinkGeometry>()->get_OriginPoint(nullptr, origin.Put()), S_OK);
  EXPECT_EQ(CoordsOf(origin.Get()), std::make_pair(50.0, 0.0));
  // A link is no edge a node on link's removal cascades over: it goes first.
  ASSERT_EQ(edge.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
}

TEST_F(NodeOnLinkTest, AttachingKeepsALinkPositionAndRotationAlreadySet) {
  ComPtr<IMireloElement> other = Link(u"L2");
  Connect(other.Get(), b_.Get(), a_.Get());
  ComPtr<IMireloElement> node = OnLink(u"P", link_.Get(), 0.5);
  ComPtr<IMireloNodeOnLinkImpl> impl = node.As<IMireloNodeOnLinkImpl>();
  // The node already has L1 and 0.5, so the offered L2 and 0.9 are ignored and the call still
  // succeeds. A rotation of 0 counts as not set, so 45 is taken; the next attach offers 90 and
  // changes nothing, because 45 now stands.
  ASSERT_EQ(impl->AttachToReferenceLink(other.As<IMireloLink>().Get(), 0.9, VARIANT_TRUE, 45),
            S_OK);
  EXPECT_TRUE(IsSameObject(LinkOf(node.Get()).Get(), link_.Get()));
  EXPECT_EQ(StoredPosition(node.Get()), 0.5);
  double rotation = -1;
  node.As<IMireloElementImpl>()->get_Rotation(&rotation);
  EXPECT_EQ(rotation, 45);  // it was 0
  ASSERT_EQ(impl->AttachToReferenceLink(other.As<IMireloLink>().Get(), 0, VARIANT_TRUE, 90), S_OK);
  node.As<IMireloElementImpl>()->get_Rotation(&rotation);
  EXPECT_EQ(rotation, 45);
  // The lists must agree with the link kept: the refused L2 may not have entered the node, and L1
  // still has it once after three attaches.
  EXPECT_EQ(NodesListedOn(link_.Get()), std::vector<std::u16string>{u"P"});
  EXPECT_TRUE(NodesListedOn(other.Get()).empty());
}

TEST_F(NodeOnLinkTest, TheSetterRefusesNoLinkAndASublinkBeforeAnyAnnouncement) {
  ComPtr<IMireloElement> node = OnLink(u"P", link_.Get(), 0.5);
  ComPtr<IMireloNodeOnLink> side = node.As<IMireloNodeOnLink>();
  Held<EdgeOnly> edge(new EdgeOnly());
  EXPECT_EQ(side->putref_ReferenceLink(nullptr), E_INVALIDARG);
  // The edge is a real link by interface but does not answer for the side that lists nodes, so a
  // node on it could not be entered anywhere. It gets the same code as a null link.
  EXPECT_EQ(side->putref_ReferenceLink(static_cast<IMireloLink*>(edge.Get())), E_INVALIDARG);
  // Refusals come before any state is touched: no bit is pending, the link is still L1 and its
  // list still has the node.
  EXPECT_EQ(Base(node.Get())->PendingBits(), 0u);
  EXPECT_TRUE(IsSameObject(LinkOf(node.Get()).Get(), link_.Get()));
  EXPECT_EQ(NodesListedOn(link_.Get()), std::vector<std::u16string>{u"P"});
}

TEST_F(NodeOnLinkTest, TheSetterMovesTheNodeBetweenTheLinksListsAndItsCommitClearsThePendingBit) {
  ComPtr<IMireloElement> other = Link(u"L2");
  Connect(other.Get(), b_.Get(), a_.Get());
  ComPtr<IMireloElement> node = OnLink(u"P", link_.Get(), 0.5);
  ComPtr<IMireloNodeOnLink> side = node.As<IMireloNodeOnLink>();
  ASSERT_EQ(side->putref_ReferenceLink(other.As<IMireloLink>().Get()), S_OK);
  // The lists change at once in the setter, before any flush; only the announcement waits for it.
  EXPECT_TRUE(NodesListedOn(link_.Get()).empty());
  EXPECT_EQ(NodesListedOn(other.Get()), std::vector<std::u16string>{u"P"});
  EXPECT_TRUE(Base(node.Get())->PendingBits() & pending::kReferenceLink);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  // The flush moves the change from the pending bits to the change bits.
  EXPECT_EQ(Base(node.Get())->PendingBits(), 0u);
  EXPECT_TRUE(Base(node.Get())->ChangeBits() & changed::kReferenceLink);
  // Cleared, the next change is announced again; so is a position's.
  ASSERT_EQ(side->putref_ReferenceLink(link_.As<IMireloLink>().Get()), S_OK);
  // A bit left set by the commit would make a later change look as if it were already announced.
  // Setting the link a second time and finding the bit again shows that it was really cleared, and
  // the position's bit is put through the same round below.
  EXPECT_TRUE(Base(node.Get())->PendingBits() & pending::kReferenceLink);
  ComPtr<IMireloFeatureNodeOnLinkGeometry> geometry = node.As<IMireloFeatureNodeOnLinkGeometry>();
  ASSERT_EQ(geometry->PutPosition(nullptr, VARIANT_TRUE, 0.2), S_OK);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(Base(node.Get())->PendingBits(), 0u);
  ASSERT_EQ(geometry->PutPosition(nullptr, VARIANT_TRUE, 0.3), S_OK);
  EXPECT_TRUE(Base(node.Get())->PendingBits() & pending::kSecond);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(StoredPosition(node.Get()), 0.3);
  // Back on L1 the fraction 0.3 lies at 0.3 * 200 = 60 on the first segment.
  EXPECT_EQ(PointOf(node.Get()), std::make_pair(60.0, 0.0));
}

TEST_F(NodeOnLinkTest, ANameNoLinkBearsIsKeptForTheRowAndGivesNoPoint) {
  HRESULT hr = E_FAIL;
  ComPtr<IMireloElement> node =
      MakeWith(nodesOnLinks_, u"P",
               AttributeList({MakeValueAttribute(u"ReferenceLink", Variant(u"Later")),
                              MakeValueAttribute(u"RelativePosition", Variant(0.5))})
                   .Get(),
               &hr);
  // A link name that cannot be found is no error when the node is made: the node is registered and
  // only its link and point are missing.
  ASSERT_EQ(hr, S_OK);
  EXPECT_TRUE(IsRegistered(4, u"P"));
  EXPECT_FALSE(LinkOf(node.Get()));
  ComPtr<IGeometry> geometry;
  EXPECT_EQ(node.As<IMireloElementImpl>()->get_Geometry(nullptr, geometry.Put()), E_FAIL);
  Held<RecordingFeature> row = MakeRecordingFeature();
  // The kind's columns come before the base's, which need a feature record.
  node.As<IMireloElementImpl>()->StoreToRow(nullptr, row.Get(), VARIANT_FALSE);
  // With no link to take a name from, column 16 gets the name the attribute gave, so the reference
  // is not lost when the node is stored. Column 15 gets the position in the node's own mode, here
  // the fraction.
  EXPECT_EQ(row->journal, (std::vector<std::string>{"row 16=BSTR Later", "row 15=R8 0.5"}));
  // The position is kept as the initial one, under its mode's key.
  ComPtr<IPropertySet> initial;
  node->get_InitialProperties(initial.Put());
  ASSERT_TRUE(initial);
  Variant kept;
  EXPECT_EQ(initial->GetProperty(BString(u"RelativePosition").Get(), kept.Put()), S_OK);
  EXPECT_EQ(ValueText(kept.Get()), "R8 0.5");
}

TEST_F(NodeOnLinkTest, ARefreshThatGivesALinkListsTheNodeOnItAndItsPointFollowsIt) {
  ComPtr<IMireloElement> node = OnLink(u"P", nullptr, 0.25);
  ASSERT_EQ(
      node.As<IMireloElementImpl>()->ApplyAttribute(
          AttributeList({MakeValueAttribute(u"ReferenceLink", Variant(u"L1"))}).Get(), nullptr),
      S_OK);
  // The attribute gives only a name; the node looks up the link that bears it and also enters
  // itself in that link's list, as an attach would.
  EXPECT_TRUE(IsSameObject(LinkOf(node.Get()).Get(), link_.Get()));
  EXPECT_EQ(NodesListedOn(link_.Get()), std::vector<std::u16string>{u"P"});
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(PointOf(node.Get()), std::make_pair(50.0, 0.0));
  MoveTo(a_.Get(), 100, -100);  // the first segment now runs up to the vertex
  // The first segment now runs from (100, -100) to (100, 0), so the link is still 200 long. A
  // quarter of it is 50 up from the new start: (100, -50). The node follows although its link came
  // by attribute.
  EXPECT_EQ(PointOf(node.Get()), std::make_pair(100.0, -50.0));
}

TEST_F(NodeOnLinkTest, ALoadFromARowTakesTheRowsLinkAndLeavesTheOldLinksList) {
  ComPtr<IMireloElement> other = Link(u"L2");
  Connect(other.Get(), b_.Get(), a_.Get());
  const struct {
    const char* what;
    const char16_t* rowLink;
    IMireloElement* listing;
  } cases[] = {
      {"another link", u"L2", other.Get()},
      {"a name no link bears", u"Gone", nullptr},
  };
  for (const auto& c : cases) {
    ComPtr<IMireloElement> node = OnLink(u"P", link_.Get(), 0.5);
    Held<RecordingFeature> row = MakeRecordingFeature();
    // Columns 15 and 16 are the ones StoreToRow fills with the position and the link's name, so
    // the row looks like one the node wrote itself.
    row->At(15) = Variant(0.5);
    row->At(16) = Variant(c.rowLink);
    ASSERT_EQ(node.As<IMireloElementImpl>()->ApplyAttributes(row.Get(), nullptr, nullptr), S_OK);
    // The node leaves L1 in both cases, even when the row's name leads to no link. Keeping the old
    // link there would leave the node standing on a link its row does not name.
    EXPECT_TRUE(NodesListedOn(link_.Get()).empty()) << c.what;
    // In the second case both sides are null: the node ends up with no link at all.
    EXPECT_TRUE(IsSameObject(LinkOf(node.Get()).Get(), c.listing)) << c.what;
    if (c.listing) {
      EXPECT_EQ(NodesListedOn(c.listing), std::vector<std::u16string>{u"P"}) << c.what;
    }
    ASSERT_EQ(node.As<IMireloElementImpl>()->RemoveQuiet(), S_OK) << c.what;
    ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  }
  EXPECT_TRUE(NodesListedOn(other.Get()).empty());
}

TEST_F(NodeOnLinkTest, ARemovedNodeLeavesItsLinkAndRefusesWithItsInterface) {
  ComPtr<IMireloElement> node = OnLink(u"P", link_.Get(), 0.5);
  ASSERT_EQ(node.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
  // The removal takes the node off its link's list, so the link does not go on listing a removed
  // node.
  EXPECT_TRUE(NodesListedOn(link_.Get()).empty());
  EXPECT_FALSE(IsRegistered(4, u"P"));
  ComPtr<IMireloLink> link;
  EXPECT_EQ(node.As<IMireloNodeOnLink>()->get_ReferenceLink(link.Put()), SCH_E_OBJECT_DELETED);
  double position = 0;
  EXPECT_EQ(
      node.As<IMireloFeatureNodeOnLinkGeometry>()->GetPosition(nullptr, VARIANT_TRUE, &position),
      SCH_E_OBJECT_DELETED);
  // A quiet removal that let go of the diagram leaves nothing to come back to.
  EXPECT_EQ(node.As<IMireloElementImpl>()->CreateFeature(0, nullptr), E_FAIL);
}

// The ways a node on link comes to have no reference link before it is removed.
struct LostLinkCase {
  // This text is also the source of the test's name, with everything but letters and digits
  // dropped. Two cases must therefore still differ once their spaces are gone.
  const char* what;
  // A new node on link of that name, made and left without a link.
  std::function<ComPtr<IMireloElement>(NodeOnLinkTest&, std::u16string_view)> make;
};

// The makers are free lambdas that receive a NodeOnLinkTest and cast it down to this class. That
// holds because they run only from this suite's own test body, which passes itself. The helpers
// they need are protected in the bases, so this class makes them public.
class NodeOnLinkLostLinkTest : public NodeOnLinkTest,
                               public ::testing::WithParamInterface<LostLinkCase> {
 public:
  // A new link from A to B named after the node.
  ComPtr<IMireloElement> LinkFor(std::u16string_view node) {
    ComPtr<IMireloElement> link = Link(std::u16string(node) + u"-link");
    Connect(link.Get(), a_.Get(), b_.Get());
    return link;
  }
  using NodeOnLinkTest::MakeWith;
  using NodeOnLinkTest::OnLink;
  SchematicElementClass* NodesOnLinks() const { return nodesOnLinks_; }
};

const LostLinkCase kLostLinks[] = {
    {"its link removed quietly first",
     [](NodeOnLinkTest& test, std::u16string_view name) {
       auto& self = static_cast<NodeOnLinkLostLinkTest&>(test);
       // The link must be removed after the attach, so that the node really stood on it. The node
       // may then still give out the removed link or none; the test accepts both.
       ComPtr<IMireloElement> link = self.LinkFor(name);
       ComPtr<IMireloElement> node = self.OnLink(name, link.Get(), 0.5);
       EXPECT_EQ(link.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
       return node;
     }},
    {"a reload naming no link",
     [](NodeOnLinkTest& test, std::u16string_view name) {
       auto& self = static_cast<NodeOnLinkLostLinkTest&>(test);
       ComPtr<IMireloElement> node = self.OnLink(name, self.LinkFor(name).Get(), 0.5);
       Held<RecordingFeature> row = MakeRecordingFeature();
       // Column 16 names a link that does not exist, so the load takes the node off its first link
       // and finds no other to put it on.
       row->At(16) = Variant(u"Gone");
       EXPECT_EQ(node.As<IMireloElementImpl>()->ApplyAttributes(row.Get(), nullptr, nullptr), S_OK);
       return node;
     }},
    {"a link never found",
     [](NodeOnLinkTest& test, std::u16string_view name) {
       auto& self = static_cast<NodeOnLinkLostLinkTest&>(test);
       return self.MakeWith(
           self.NodesOnLinks(), name,
           AttributeList({MakeValueAttribute(u"ReferenceLink", Variant(u"Missing"))}).Get());
     }},
};

TEST_P(NodeOnLinkLostLinkTest, EveryRemovalOfItFindsNoLinkToLeave) {
  // One node for each way of removal, since a node can be removed only once. The names differ
  // because LinkFor derives the link's name from the node's.
  ComPtr<IMireloElement> announced = GetParam().make(*this, u"P1");
  ComPtr<IMireloElement> quiet = GetParam().make(*this, u"P2");
  ComPtr<IMireloElement> left = GetParam().make(*this, u"P3");
  for (IMireloElement* node : {announced.Get(), quiet.Get(), left.Get()}) {
    ASSERT_TRUE(node);
    ComPtr<IMireloLink> link;
    ASSERT_EQ(ComPtr<IMireloElement>(node).As<IMireloNodeOnLink>()->get_ReferenceLink(link.Put()),
              S_OK);
    // Either there is no link, or the one handed out is itself removed and refuses to give its
    // name. In neither case is there a living link whose list the node could leave.
    if (link) {
      BString name;
      EXPECT_EQ(link.As<IMireloElement>()->get_Name(name.Put()), SCH_E_OBJECT_DELETED);
    }
  }
  EXPECT_EQ(announced->Remove(), S_OK);
  // Remove without an argument goes through the announced path, so the flush follows before the
  // next way is tried.
  EXPECT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(quiet.As<IMireloElementImpl>()->Remove(VARIANT_FALSE), S_OK);
  // The diagram's teardown removes what is left quietly.
  EXPECT_EQ(diagram_.As<IMireloDiagramImpl>()->Detach(), S_OK);
  // Whatever the way of removal, the node must end up removed, which its refusal to give its name
  // shows.
  for (IMireloElement* node : {announced.Get(), quiet.Get(), left.Get()}) {
    BString name;
    EXPECT_EQ(node->get_Name(name.Put()), SCH_E_OBJECT_DELETED);
  }
}

INSTANTIATE_TEST_SUITE_P(Losses, NodeOnLinkLostLinkTest, ::testing::ValuesIn(kLostLinks),
                         [](const ::testing::TestParamInfo<LostLinkCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter's name, so the spaces go. The cast is needed because
                             // isalnum is undefined for a negative char. The text "a link never
                             // found" becomes "alinkneverfound".
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

}  // namespace
}  // namespace orvo::testing
