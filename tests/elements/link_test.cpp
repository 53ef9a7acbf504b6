// Links: their ends and ports, the end columns of their rows, their geometry
// between their end nodes, their vertex editing and vertex text, their end
// names, and the removal cascades between nodes and links.
#include <functional>
#include <string>
#include <vector>

#include "com/text.h"
#include "element_kinds_fixture.h"
#include "framework/create_instance.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

using LinkTest = ElementKindsTest;

// A polyline of one point, for the editors that take a point collection.
ComPtr<IPointCollection> OnePointCollection() {
  // The collection is valid in itself, so an editor that refuses it does so because of the index
  // passed along.
  ComPtr<IPointCollection> points;
  QvCreateInstance(CLSID_Polyline, &points);
  points->AddPoint(NewPoint(1, 1).Get(), kPointCollectionEnd);
  return points;
}

// The points of a link's geometry, in order.
std::vector<std::pair<double, double>> PointsOf(IMireloElement* link) {
  // Origin, vertices and extremity together, so a link with two vertices gives four points and
  // vertex i stands at i + 1. Asking for the geometry also makes the link draw itself, which some
  // tests need as a step and not just as a reading.
  ComPtr<IGeometry> geometry;
  EXPECT_EQ(ComPtr<IMireloElement>(link).As<IMireloElementImpl>()->get_Geometry(nullptr,
                                                                              geometry.Put()),
            S_OK);
  ComPtr<IPointCollection> points = geometry.As<IPointCollection>();
  LONG count = 0;
  points->get_PointCount(&count);
  std::vector<std::pair<double, double>> coords;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IPoint> point;
    points->get_Point(i, point.Put());
    coords.push_back(CoordsOf(point.Get()));
  }
  return coords;
}

// Starts each test with a link from A at (0, 0) to B at (10, 0) over the vertices (3, 1) and (6,
// 2), and with no change pending.
class LinkGeometryTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    from_ = Node(u"A");
    to_ = Node(u"B");
    MoveTo(from_.Get(), 0, 0);
    MoveTo(to_.Get(), 10, 0);
    link_ = Link(u"L1");
    Connect(link_.Get(), from_.Get(), to_.Get());
    vertices_ = link_.As<IMireloFeatureLinkGeometry>();
    ASSERT_EQ(vertices_->AddVertex(NewPoint(3, 1).Get()), S_OK);
    ASSERT_EQ(vertices_->AddVertex(NewPoint(6, 2).Get()), S_OK);
    // Connecting and adding vertices leave changes pending. They are flushed here so that
    // ShapePending() speaks only of what a test does itself.
    ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  }
  // The link and its nodes are released before the base fixture takes down the net they belong to.
  void TearDown() override {
    vertices_ = nullptr;
    link_ = from_ = to_ = nullptr;
    LinkTest::TearDown();
  }
  // Tells whether a shape change was announced since the last flush.
  bool ShapePending() const { return Base(link_.Get())->PendingBits() & pending::kShape; }

  ComPtr<IMireloElement> from_, to_, link_;
  ComPtr<IMireloFeatureLinkGeometry> vertices_;
};

TEST_F(LinkGeometryTest, EndPointsFollowTheNodesAndVerticesStayWhereTheyAre) {
  using Points = std::vector<std::pair<double, double>>;
  // The ends are taken from the nodes and the middle points from the link's own list.
  EXPECT_EQ(PointsOf(link_.Get()), (Points{{0, 0}, {3, 1}, {6, 2}, {10, 0}}));
  MoveTo(to_.Get(), 20, 5);
  // Moving B from (10, 0) to (20, 5) changes the last point and no other. The link was not edited:
  // it reads its end from the node when it is asked for its geometry.
  EXPECT_EQ(PointsOf(link_.Get()), (Points{{0, 0}, {3, 1}, {6, 2}, {20, 5}}));
  LONG count = 0;
  // The count covers the vertices between the ends, so four points mean two vertices.
  ASSERT_EQ(vertices_->get_VertexCount(&count), S_OK);
  EXPECT_EQ(count, 2);
}

TEST_F(LinkGeometryTest, AnEndAtARemovedNodeStaysWhereTheLinkLastDrewIt) {
  using Points = std::vector<std::pair<double, double>>;
  // This reading is a needed step: it makes the link draw its origin at (0, 0), the place the end
  // must keep later.
  EXPECT_EQ(PointsOf(link_.Get()), (Points{{0, 0}, {3, 1}, {6, 2}, {10, 0}}));
  // The node moves, then goes without taking its link along: its point is no
  // longer one the link may end on.
  MoveTo(from_.Get(), 5, 5);
  // The link is not read between the move and the removal, so it has never drawn its origin at (5,
  // 5). RemoveQuiet leaves the link in place, where Remove would take it along.
  ASSERT_EQ(from_.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
  MoveTo(to_.Get(), 20, 5);
  // The origin stays at (0, 0), while the other end still follows its living node to (20, 5).
  EXPECT_EQ(PointsOf(link_.Get()), (Points{{0, 0}, {3, 1}, {6, 2}, {20, 5}}));
}

TEST_F(LinkGeometryTest, EditorsRefuseIndexesThatReachTheEndPointsBeforeAnnouncingAnything) {
  // With two vertices an insertion takes the indexes 0 to 2 and a reading 0 and 1, and a removal
  // must end by the second vertex: start 1 with count 2 would reach 3. The largest LONG as a count
  // is there because adding even 1 to it no longer fits the type.
  const struct {
    const char* edit;
    std::function<HRESULT(IMireloFeatureLinkGeometry*)> call;
  } refused[] = {
      {"InsertVertex(-1)", [](auto* g) { return g->InsertVertex(-1, NewPoint(1, 1).Get()); }},
      {"InsertVertex(3)", [](auto* g) { return g->InsertVertex(3, NewPoint(1, 1).Get()); }},
      {"RemoveVertices(-1, 1)", [](auto* g) { return g->RemoveVertices(-1, 1); }},
      {"RemoveVertices(1, 2)", [](auto* g) { return g->RemoveVertices(1, 2); }},
      {"RemoveVertices(0, -1)", [](auto* g) { return g->RemoveVertices(0, -1); }},
      {"RemoveVertices(0, 2147483647)", [](auto* g) { return g->RemoveVertices(0, 2147483647); }},
      {"QueryVertex(2)", [](auto* g) { return g->QueryVertex(2, NewPoint(0, 0).Get()); }},
      {"InsertVertices(-1)",
       [](auto* g) { return g->InsertVertices(-1, OnePointCollection().Get()); }},
      {"InsertVertices(3)",
       [](auto* g) { return g->InsertVertices(3, OnePointCollection().Get()); }},
  };
  // The pending bit is looked at after each call, so an editor that announced the change first and
  // checked the index afterwards would fail here even with the right result code.
  for (const auto& c : refused) {
    EXPECT_EQ(c.call(vertices_.Get()), E_INVALIDARG) << c.edit;
    EXPECT_FALSE(ShapePending()) << c.edit;
  }
  // Two ends and two vertices: none of the refused calls changed the list.
  EXPECT_EQ(PointsOf(link_.Get()).size(), 4u);
  // Inside the range they work: after the last vertex, and all of them.
  EXPECT_EQ(vertices_->InsertVertex(2, NewPoint(8, 3).Get()), S_OK);
  // An accepted insertion does announce a shape change.
  EXPECT_TRUE(ShapePending());
  // Vertex 2 is point 3, because the origin takes place 0.
  EXPECT_EQ(PointsOf(link_.Get())[3], std::make_pair(8.0, 3.0));
  // There are three vertices now, so start 0 with count 3 is the largest removal allowed and
  // leaves the two ends.
  EXPECT_EQ(vertices_->RemoveVertices(0, 3), S_OK);
  EXPECT_EQ(PointsOf(link_.Get()).size(), 2u);
}

TEST_F(LinkGeometryTest, PutVertexAnnouncesNothingAndQueryVertexAnnouncesAShapeChange) {
  // The change is made without being announced, so a caller that wants the link redrawn has to see
  // to that itself.
  ASSERT_EQ(vertices_->PutVertex(0, NewPoint(4, 4).Get()), S_OK);
  EXPECT_FALSE(ShapePending());
  EXPECT_EQ(PointsOf(link_.Get())[1], std::make_pair(4.0, 4.0));
  // An index past the last vertex is answered with E_FAIL here, where the inserting and removing
  // editors answer E_INVALIDARG.
  EXPECT_EQ(vertices_->PutVertex(2, NewPoint(4, 4).Get()), E_FAIL);
  ComPtr<IPoint> filled = NewPoint(0, 0);
  // QueryVertex fills the point the caller brings instead of handing out one, and it announces a
  // shape change although it looks like a reading. It has to come after the check that PutVertex
  // left nothing pending.
  ASSERT_EQ(vertices_->QueryVertex(1, filled.Get()), S_OK);
  EXPECT_EQ(CoordsOf(filled.Get()), std::make_pair(6.0, 2.0));
  EXPECT_TRUE(ShapePending());
}

TEST_F(LinkGeometryTest, TheVerticesSavedAsTextComeBackWithTheInitialGeometry) {
  ComPtr<IGeometry> geometry;
  ASSERT_EQ(link_.As<IMireloElementImpl>()->get_Geometry(nullptr, geometry.Put()), S_OK);
  // The whole geometry with its four points is handed in, but the ends are not saved.
  ASSERT_EQ(vertices_->SaveInitialVertices(geometry.Get()), S_OK);
  ComPtr<IPropertySet> properties;
  ASSERT_EQ(link_->get_InitialProperties(properties.Put()), S_OK);
  Variant text;
  ASSERT_EQ(properties->GetProperty(BString(u"InitialListPoints").Get(), text.Put()), S_OK);
  // The text is the number of vertices followed by x and y of each: 2, then 3;1 and 6;2, every
  // number closed by a semicolon. ValueText puts the type of the value in front.
  EXPECT_EQ(ValueText(text.Get()), "BSTR 2;3;1;6;2;");
  // The text lives in the initial properties, so saving it marks that group for the next store of
  // the row.
  EXPECT_TRUE(Base(link_.Get())->ChangeBits() & changed::kInitialProperties);
  // Empties the current vertices and leaves the saved text alone, which is what the restore below
  // depends on.
  ASSERT_EQ(vertices_->RemoveAllVertices(), S_OK);
  EXPECT_EQ(PointsOf(link_.Get()).size(), 2u);
  // A change of an initial vertex is not kept.
  EXPECT_EQ(vertices_->PutInitialVertex(0, NewPoint(9, 9).Get()), S_OK);
  // The index is checked even though an accepted change is dropped: with two saved vertices, 2 is
  // out of range.
  EXPECT_EQ(vertices_->PutInitialVertex(2, NewPoint(9, 9).Get()), E_FAIL);
  ComPtr<IPoint> initial;
  ASSERT_EQ(vertices_->GetInitialVertex(0, initial.Put()), S_OK);
  EXPECT_EQ(CoordsOf(initial.Get()), std::make_pair(3.0, 1.0));
  // The vertices come from the saved text and the ends from the nodes, so the four points are
  // those of the start.
  ASSERT_EQ(link_->RestoreInitialGeometry(), S_OK);
  using Points = std::vector<std::pair<double, double>>;
  EXPECT_EQ(PointsOf(link_.Get()), (Points{{0, 0}, {3, 1}, {6, 2}, {10, 0}}));
}

// A node's own shape: its coordinates and whether it is in `reference`.
std::pair<std::pair<double, double>, bool> OwnShapeOf(IMireloElement* node,
                                                     ISpatialReference* reference) {
  // Asks the node itself, not a link, so that a change made to the node's shape while a link was
  // drawn would show.
  ComPtr<IGeometry> shape;
  EXPECT_EQ(ComPtr<IMireloElement>(node).As<IMireloElementImpl>()->get_Geometry(nullptr,
                                                                              shape.Put()),
            S_OK);
  ComPtr<ISpatialReference> own;
  if (shape) shape->get_SpatialReference(own.Put());
  // The reference is compared by object identity: an equal copy of it would count as another one.
  return {CoordsOf(shape.As<IPoint>().Get()), IsSameObject(own.Get(), reference)};
}

TEST_F(LinkTest, ItsEndsAreItsNodesPointsInItsOwnReferenceAndDrawingThemLeavesTheNodesAsTheyWere) {
  using Points = std::vector<std::pair<double, double>>;
  // The nodes lie at (0, 0) and (100, 0) in the grid's reference, and at first the link reads them
  // at the same numbers.
  const GridLink made = LinkInGrid(u"L1");
  EXPECT_EQ(PointsOf(made.link.Get()), (Points{{0, 0}, {100, 0}}));
  // Gives the link a reference in which a place reads 100 less in x than in the grid, so the node
  // at 100 comes out at 0 and the one at 0 at -100.
  ShiftLinkShape(made.link.Get(), 100);
  EXPECT_EQ(PointsOf(made.link.Get()), (Points{{-100, 0}, {0, 0}}));
  // The nodes keep both their coordinates and their reference object. Converting their points in
  // place while drawing the link would have left them at -100 and 0.
  EXPECT_EQ(OwnShapeOf(made.from.Get(), made.grid.Get()),
            std::make_pair(std::make_pair(0.0, 0.0), true));
  EXPECT_EQ(OwnShapeOf(made.to.Get(), made.grid.Get()),
            std::make_pair(std::make_pair(100.0, 0.0), true));
}

TEST_F(LinkTest, ALinkWithoutVerticesReadsNoVertexAndWithoutEndNodesItsFirstVertex) {
  ComPtr<IMireloElement> link = Link(u"L1");
  ComPtr<IMireloFeatureLinkGeometry> vertices = link.As<IMireloFeatureLinkGeometry>();
  // The -1 shows that the call wrote the 0 itself.
  LONG count = -1;
  ASSERT_EQ(vertices->get_VertexCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  ComPtr<IPoint> point;
  // A vertex that does not exist is no error: the call succeeds and hands back null, so callers
  // must test the pointer and not just the result.
  EXPECT_EQ(vertices->GetVertex(0, point.Put()), S_OK);
  EXPECT_FALSE(point);
  EXPECT_EQ(vertices->get_OriginPoint(nullptr, point.Put()), S_OK);
  EXPECT_FALSE(point);
  // With no nodes at the ends, the first vertex serves as the origin and the last one as the
  // extremity. Two different vertices are needed to tell these apart.
  ASSERT_EQ(vertices->AddVertex(NewPoint(7, 8).Get()), S_OK);
  ASSERT_EQ(vertices->AddVertex(NewPoint(9, 9).Get()), S_OK);
  ASSERT_EQ(vertices->get_OriginPoint(nullptr, point.Put()), S_OK);
  EXPECT_EQ(CoordsOf(point.Get()), std::make_pair(7.0, 8.0));
  ASSERT_EQ(vertices->get_ExtremityPoint(nullptr, point.Put()), S_OK);
  EXPECT_EQ(CoordsOf(point.Get()), std::make_pair(9.0, 9.0));
}

TEST_F(LinkTest, AVertexTextOrGeometryItCannotTakeLeavesItsGeometry) {
  ComPtr<IMireloElement> link = Link(u"L1");
  // One vertex at (5, 6). The link has no end nodes, yet its geometry still gets a point at each
  // end, hence the three points below.
  ASSERT_EQ(AsLink(link.Get())->SetVerticesFromText(u"1;5;6;"), S_OK);
  // A negative count is refused before the old vertices are given up.
  EXPECT_EQ(AsLink(link.Get())->SetVerticesFromText(u"-1;1;2;"), E_FAIL);
  EXPECT_EQ(PointsOf(link.Get()).size(), 3u);
  // A geometry without points, and none at all.
  ComPtr<IGeometry> point = NewPoint(1, 1).As<IGeometry>();
  // A single point is a geometry but not a collection of points, so the link has no vertices to
  // take from it.
  EXPECT_EQ(link.As<IMireloElementImpl>()->putref_Geometry(point.Get()), E_FAIL);
  EXPECT_EQ(link.As<IMireloElementImpl>()->putref_Geometry(nullptr), E_FAIL);
  EXPECT_EQ(PointsOf(link.Get()).size(), 3u);
}

TEST_F(LinkTest, EndsAndPortsGoToTheRowsWithTheirRules) {
  ComPtr<IMireloElement> a = Node(u"A");
  ComPtr<IMireloElement> link = Link(u"L1");
  ComPtr<IMireloLinkBaseImpl> ends = link.As<IMireloLinkBaseImpl>();
  Held<RecordingFeature> feature = MakeRecordingFeature();
  // From here on each value that the link writes to its feature lands in the journal as column,
  // type and value.
  ASSERT_EQ(link.As<IMireloElementImpl>()->putref_Feature(
                feature.Get()),
            S_OK);
  // A connection change of an end with port -1 writes -1 into the feature.
  ASSERT_EQ(ends->ConnectOrigin(a.As<IMireloNode>().Get(), -1), S_OK);
  // The whole kThird mask is compared, not just tested for being non-zero.
  EXPECT_EQ(Base(link.Get())->PendingBits() & pending::kThird, pending::kThird);
  // Connecting the origin writes its name to column 15 and its port to column 17, then stores the
  // feature. The columns of the other end, 16 and 18, are not touched.
  EXPECT_EQ(feature->journal, (std::vector<std::string>{"15=BSTR A", "17=I4 -1", "store"}));
  // The same node and port again: nothing is announced or written.
  feature->journal.clear();
  // The flush empties the pending bits set by the first connection. The journal is cleared again
  // after it, so whatever the flush wrote is not taken for the work of the second connection.
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  feature->journal.clear();
  ASSERT_EQ(ends->ConnectOrigin(a.As<IMireloNode>().Get(), -1), S_OK);
  EXPECT_EQ(Base(link.Get())->PendingBits(), 0u);
  EXPECT_TRUE(feature->journal.empty());
  // The feature row takes port 0 for a port never set, and so does the link.
  Held<RecordingFeature> row = MakeRecordingFeature();
  EXPECT_EQ(link.As<IMireloElementImpl>()->FillFeatureRow(row.Get()), S_OK);
  // Filling a row writes both ends, and the -1 given for the origin's port goes out as 0 this
  // time. There is no "store" entry: FillFeatureRow sets values and leaves storing to its caller.
  EXPECT_EQ(row->journal, (std::vector<std::string>{"shape", "15=BSTR A", "17=I4 0", "16=BSTR ",
                                                    "18=I4 0", "19=I4 0", "3=BSTR L1"}));
  // The -5 shows that the 0 was written by the call.
  LONG port = -5;
  ASSERT_EQ(link.As<IMireloLink>()->get_ExtremityPortNumber(&port), S_OK);
  EXPECT_EQ(port, 0);
  // A link ends only at nodes of its own kind: a null end is let go of.
  EXPECT_EQ(ends->ConnectOrigin(nullptr, 0), S_OK);
}

TEST_F(LinkTest, AnEndAtANodeRemovedWithoutItsLinkGoesToTheRowWithoutAName) {
  ComPtr<IMireloElement> a = Node(u"A");
  ComPtr<IMireloElement> b = Node(u"B");
  ComPtr<IMireloElement> link = Link(u"L1");
  Connect(link.Get(), a.Get(), b.Get());
  // The link is still connected to the removed node, which it must not name in its row any more.
  ASSERT_EQ(a.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
  Held<RecordingFeature> row = MakeRecordingFeature();
  EXPECT_EQ(link.As<IMireloElementImpl>()->FillFeatureRow(row.Get()), S_OK);
  // Column 15 carries no name while column 16 still names B: one lost end does not affect the
  // other.
  EXPECT_EQ(row->journal, (std::vector<std::string>{"shape", "15=BSTR ", "17=I4 0", "16=BSTR B",
                                                    "18=I4 0", "19=I4 0", "3=BSTR L1"}));
}

TEST_F(LinkTest, TheEndNamesKeyJoinsTheSavedEndNamesAndWithoutThemTheKeptOnes) {
  ComPtr<IMireloElement> a = Node(u"N1");
  ComPtr<IMireloElement> b = Node(u"N2");
  ComPtr<IMireloElement> link = Link(u"L1");
  BString key;
  // Neither end has a name yet, so the key is the separator alone.
  ASSERT_EQ(link.As<IMireloLinkBaseImpl>()->get_EndNamesKey(key.Put()), S_OK);
  EXPECT_EQ(key.View(), u"-");
  Connect(link.Get(), a.Get(), b.Get());
  // The key joins the names in the order origin, extremity. They are saved first, as the key is
  // built from the saved names when there are any.
  ASSERT_EQ(link.As<IMireloElementImpl>()->SaveEndNodeNames(), S_OK);
  ASSERT_EQ(link.As<IMireloLinkBaseImpl>()->get_EndNamesKey(key.Put()), S_OK);
  EXPECT_EQ(key.View(), u"N1-N2");
}

TEST_F(LinkTest, ARemovedLinkRefusesWithTheInterfaceCalled) {
  ComPtr<IMireloElement> link = Link(u"L1");
  // The local pointer keeps the object alive after its removal, so it can still be called and has
  // to answer for itself.
  ASSERT_EQ(link.As<IMireloElementImpl>()->Remove(VARIANT_FALSE), S_OK);
  LONG port = 0;
  EXPECT_EQ(link.As<IMireloLink>()->get_OriginPortNumber(&port), SCH_E_OBJECT_DELETED);
  // The report names the interface through which the call came in, so each interface of the one
  // object has to pass its own identifier.
  EXPECT_EQ(reporter_.Reports().back().failing, IMireloLink::iid);
  EXPECT_EQ(link.As<IMireloFeatureLinkGeometry>()->get_VertexCount(&port), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(reporter_.Reports().back().failing, IMireloFeatureLinkGeometry::iid);
  // The link is handed to itself as a sublink, but the answer is about the removed link and not
  // about the argument.
  EXPECT_EQ(link.As<IMireloLinkImpl>()->AddSubLink(link.Get()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(reporter_.Reports().back().failing, IMireloLinkImpl::iid);
  // The quiet end edits still work on it.
  EXPECT_EQ(link.As<IMireloLinkBaseImpl>()->SetOriginImpl(nullptr, 3), S_OK);
}

// What stands on a link, and a node's sublinks, are kept only once given:
// before, a removal answers as from an empty list, and the enumerations are
// empty; a list's answers do not depend on what the other holds.
TEST_F(LinkTest, TheListsOfWhatStandsOnALinkAnswerAsListsBeforeTheirFirstItem) {
  ComPtr<IMireloElement> link = Link(u"L1");
  // A plain link serves as the item of both lists; the calls below accept it in either.
  ComPtr<IMireloElement> standing = Link(u"L2");
  ComPtr<IMireloLinkImpl> lists = link.As<IMireloLinkImpl>();
  // Works for both kinds of enumeration, as each has get_Count. The -1 would show if the call
  // wrote nothing.
  const auto countOf = [](auto* enumeration) {
    LONG count = -1;
    enumeration->get_Count(&count);
    return count;
  };
  const auto subLinks = [&] {
    ComPtr<IEnumMireloSubLink> items;
    EXPECT_EQ(link.As<IMireloReferenceLink>()->get_SubLinks(items.Put()), S_OK);
    return countOf(items.Get());
  };
  const auto nodesOnLink = [&] {
    ComPtr<IEnumMireloNodeOnLink> items;
    EXPECT_EQ(link.As<IMireloReferenceLink>()->get_NodesOnLink(items.Put()), S_OK);
    return countOf(items.Get());
  };
  EXPECT_EQ(subLinks(), 0);
  EXPECT_EQ(nodesOnLink(), 0);
  // The steps run in order on the same link, and each expects what the one before left behind.
  struct Step {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT expected;
  };
  // S_FALSE means that nothing changed: the item was not there to remove, or was already there to
  // add. Removing a sublink while the same element is kept as a node on the link gives S_FALSE
  // too, so one list is never searched for the other.
  const Step steps[] = {
      {"remove a sublink, none kept", [&] { return lists->RemoveSubLink(standing.Get()); }, S_FALSE},
      {"remove a node on link, none kept", [&] { return lists->RemoveNodeOnLink(standing.Get()); }, S_FALSE},
      {"add a node on link", [&] { return lists->AddNodeOnLink(standing.Get()); }, S_OK},
      {"remove a sublink, nodes on link kept", [&] { return lists->RemoveSubLink(standing.Get()); }, S_FALSE},
      {"add it again", [&] { return lists->AddNodeOnLink(standing.Get()); }, S_FALSE},
      {"remove the node on link", [&] { return lists->RemoveNodeOnLink(standing.Get()); }, S_OK},
      {"remove it again", [&] { return lists->RemoveNodeOnLink(standing.Get()); }, S_FALSE},
  };
  for (const Step& step : steps) EXPECT_EQ(step.call(), step.expected) << step.what;
  // Both lists have been used by now and must read as empty again, just as they did before their
  // first item.
  EXPECT_EQ(subLinks(), 0);
  EXPECT_EQ(nodesOnLink(), 0);
}

// A link stays while anything still stands on it after its removal asked
// that to go, whichever of its two lists keeps it.
TEST_F(LinkTest, ALinkSomethingStillStandsOnIsNotRemoved) {
  // A pointer to the adding method lets one body check both lists.
  struct Case {
    const char* list;
    HRESULT (IMireloLinkImpl::*add)(IUnknown*);
  };
  const Case cases[] = {{"sublinks", &IMireloLinkImpl::AddSubLink},
                        {"nodes on link", &IMireloLinkImpl::AddNodeOnLink}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // Gives the names L1 and S1, then L2 and S2. The first link is still in the diagram in the
    // second round, since its removal is refused, so its name cannot be used again.
    const std::u16string suffix = std::u16string(1, static_cast<char16_t>(u'0' + ++round));
    ComPtr<IMireloElement> link = Link(u"L" + suffix);
    // An element that does not take itself off the link as it goes.
    ComPtr<IMireloElement> standing = Link(u"S" + suffix);
    ASSERT_EQ((link.As<IMireloLinkImpl>().Get()->*c.add)(standing.Get()), S_OK);
    EXPECT_EQ(link->Remove(), E_FAIL);
    // The refusal must come before the link is marked as deleted; otherwise it would stay in the
    // diagram while answering every call with an error.
    EXPECT_FALSE(Base(link.Get())->IsDeleted());
  }
}

// ---------------------------------------------------------------------------
// Removal cascades: run under the address sanitizer, they show that nothing
// is used after it is freed.

TEST_F(LinkTest, ALinkHeldOnlyByItsNameTableSurvivesItsOwnRemoval) {
  ComPtr<IMireloElement> a = Node(u"A");
  ComPtr<IMireloElement> b = Node(u"B");
  // A raw pointer that holds no reference. It stays usable after the block because the name table
  // still holds the link.
  IMireloElementImpl* link = nullptr;
  {
    ComPtr<IMireloElement> made = Link(u"L1");
    Connect(made.Get(), a.Get(), b.Get());
    link = made.As<IMireloElementImpl>().Get();
  }
  // The removal takes the link out of the name table and out of the lists of its nodes, which may
  // drop the last reference while Remove is still running. The object has to hold itself until the
  // call returns.
  EXPECT_EQ(link->Remove(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(IsRegistered(2, u"L1"));
  ComPtr<IEnumMireloLink> links;
  // Asked of the surviving node, whose list must not keep an entry for the link that is gone.
  a.As<IMireloNodeBaseImpl>()->get_AllIncidentLinks(0, links.Put());
  LONG count = -1;
  links->get_Count(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(LinkTest, AQuietRemovalOfAnElementHeldOnlyByItsNameTableOutlivesItsRun) {
  // Neither is connected, so no node's list holds the link either.
  const struct {
    const char* kind;
    LONG type;
    const char16_t* name;
  } cases[] = {{"node", 1, u"Lone"}, {"link", 2, u"L1"}};
  for (const auto& c : cases) {
    // Held by no reference, as above. After RemoveQuiet the pointer is not used again, and what
    // remains is asked of the name tables by type and name.
    IMireloElementImpl* element = nullptr;
    {
      ComPtr<IMireloElement> made = c.type == 1 ? Node(c.name) : Link(c.name);
      element = made.As<IMireloElementImpl>().Get();
    }
    EXPECT_EQ(element->RemoveQuiet(), S_OK) << c.kind;
    EXPECT_FALSE(IsRegistered(c.type, c.name)) << c.kind;
  }
}

TEST_F(LinkTest, ANodeWithASelfLoopRemovesTheLoopOnce) {
  // The node stays held here, so that it can be asked for its state after the removal.
  ComPtr<IMireloElement> node = Node(u"A");
  {
    ComPtr<IMireloElement> loop = Link(u"Loop");
    // The same node stands at both ends, so the removal reaches the loop from its origin and from
    // its extremity, and the second time must find it already dealt with.
    Connect(loop.Get(), node.Get(), node.Get());
  }
  ASSERT_EQ(node->Remove(), S_OK);
  EXPECT_FALSE(IsRegistered(2, u"Loop"));
  EXPECT_FALSE(IsRegistered(1, u"A"));
  // Whatever the removals left waiting is worked off here, when the loop may no longer exist.
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_TRUE(Base(node.Get())->IsDeleted());
}

TEST_F(LinkTest, ANodeRemovesItsLinksWhileItIsRemoved) {
  // Not counted as a reference, so the removal below runs on an object that its own links help to
  // keep alive.
  IMireloElementImpl* hub = nullptr;
  ComPtr<IMireloElement> other = Node(u"Other");
  {
    ComPtr<IMireloElement> made = Node(u"Hub");
    hub = made.As<IMireloElementImpl>().Get();
    // Three links leave the hub and one comes back to it, so the removal has to find links at
    // which the hub is either end. Each link that goes drops its hold on the hub and changes the
    // list being worked through.
    for (const char16_t* name : {u"L1", u"L2", u"L3"}) {
      ComPtr<IMireloElement> link = Link(name);
      Connect(link.Get(), made.Get(), other.Get());
    }
    ComPtr<IMireloElement> back = Link(u"Back");
    Connect(back.Get(), other.Get(), made.Get());
  }
  // Only the name tables and the links hold the hub now.
  EXPECT_EQ(hub->Remove(VARIANT_FALSE), S_OK);
  for (const char16_t* name : {u"L1", u"L2", u"L3", u"Back"}) EXPECT_FALSE(IsRegistered(2, name));
  EXPECT_FALSE(IsRegistered(1, u"Hub"));
  ComPtr<IEnumMireloLink> links;
  // The node at the other end was not removed, so its list has to lose all four entries.
  other.As<IMireloNodeBaseImpl>()->get_AllIncidentLinks(0, links.Put());
  LONG count = -1;
  links->get_Count(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(LinkTest, ALinkThatLeavesALongListAndComesBackIsListedAgain) {
  // Past the length at which a node's list indexes its links.
  constexpr int kLinks = 40;
  ComPtr<IMireloElement> hub = Node(u"Hub");
  ComPtr<IMireloElement> rim = Node(u"Rim");
  ComPtr<IMireloElement> elsewhere = Node(u"Elsewhere");
  std::vector<ComPtr<IMireloElement>> made;
  for (int i = 0; i < kLinks; ++i) {
    // The vector keeps the links, so that one of them can be picked out again below.
    made.push_back(Link(u"L" + com::Utf8ToUtf16(std::to_string(i))));
    Connect(made.back().Get(), hub.Get(), rim.Get());
  }
  const auto incidentCount = [](IMireloElement* node) {
    ComPtr<IEnumMireloLink> links;
    EXPECT_EQ(ComPtr<IMireloElement>(node).As<IMireloNodeBaseImpl>()->get_IncidentLinks(
                  IncidentLinksAll, links.Put()),
              S_OK);
    LONG count = -1;
    links->get_Count(&count);
    return count;
  };
  ComPtr<IMireloLinkBaseImpl> ends = made[7].As<IMireloLinkBaseImpl>();
  const ComPtr<IMireloNode> hubNode = hub.As<IMireloNode>();
  // Again to the same node, then away and back.
  ASSERT_EQ(ends->ConnectOrigin(hubNode.Get(), 0), S_OK);
  // Connecting to the node it already has must not list the link twice: 40, not 41.
  EXPECT_EQ(incidentCount(hub.Get()), kLinks);
  ASSERT_EQ(ends->ConnectOrigin(elsewhere.As<IMireloNode>().Get(), 0), S_OK);
  // The link has left one list and entered the other. If the index of the long list still knew it,
  // the way back below would look like a repeat and the count would stay at 39.
  EXPECT_EQ(incidentCount(hub.Get()), kLinks - 1);
  EXPECT_EQ(incidentCount(elsewhere.Get()), 1);
  ASSERT_EQ(ends->ConnectOrigin(hubNode.Get(), 0), S_OK);
  EXPECT_EQ(incidentCount(hub.Get()), kLinks);
  EXPECT_EQ(incidentCount(elsewhere.Get()), 0);
}

TEST_F(LinkTest, AHubOfTenThousandLinksListsAndRemovesThemAll) {
  constexpr int kLinks = 10000;
  ComPtr<IMireloElement> hub = Node(u"Hub");
  ComPtr<IMireloElement> rim = Node(u"Rim");
  for (int i = 0; i < kLinks; ++i) {
    ComPtr<IMireloElement> link = Link(u"L" + com::Utf8ToUtf16(std::to_string(i)));
    // Odd links start at the hub and even ones end there, so each node is the origin of 5000 links
    // and the extremity of the other 5000.
    Connect(link.Get(), i % 2 ? hub.Get() : rim.Get(), i % 2 ? rim.Get() : hub.Get());
  }
  ComPtr<IEnumMireloLink> links;
  ASSERT_EQ(hub.As<IMireloNodeBaseImpl>()->get_IncidentLinks(IncidentLinksAll, links.Put()), S_OK);
  LONG count = 0;
  links->get_Count(&count);
  EXPECT_EQ(count, kLinks);
  // Every removed link also leaves the list of the rim, so the time for taking one entry out of a
  // long list counts 10000 times here.
  ASSERT_EQ(hub.As<IMireloElementImpl>()->Remove(VARIANT_FALSE), S_OK);
  // A new enumeration is fetched, as the one from before the removal belongs to the hub.
  ASSERT_EQ(rim.As<IMireloNodeBaseImpl>()->get_IncidentLinks(IncidentLinksAll, links.Put()), S_OK);
  links->get_Count(&count);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace orvo::testing
