// Nodes: their start from attributes, their flags, incident lists, symbology
// cells, ports and bounding boxes, their removal and their refusals once removed.
#include "com/com_object.h"
#include "element_kinds_fixture.h"
#include "elements/point_parts.h"
#include "framework/create_instance.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

using NodeTest = ElementKindsTest;

// A plain node gives its point through IMireloFeatureNodeGeometry and needs no context for it,
// unlike a node on link. The result code is dropped, so a test of a refusal calls get_Point
// itself.
std::pair<double, double> PointOf(IMireloElement* node) {
  ComPtr<IPoint> point;
  ComPtr<IMireloElement>(node).As<IMireloFeatureNodeGeometry>()->get_Point(point.Put());
  return CoordsOf(point.Get());
}

TEST_F(NodeTest, StandsWhereItsPositionAttributesPutItAndTakesItsRotationAndFlags) {
  HRESULT hr = E_FAIL;
  // The values come in different types on purpose: numbers, the text "-4", a boolean and a LONG of
  // 0. Each must be converted to what its field needs. Colour is no field of the node and is kept
  // as a plain attribute value.
  ComPtr<IMireloElement> node = MakeWith(
      stations_, u"N1",
      AttributeList({MakeValueAttribute(u"InitialXPosition", Variant(2.5)),
                     MakeValueAttribute(u"InitialYPosition", Variant(u"-4")),
                     MakeValueAttribute(u"InitialRotation", Variant(30.0)),
                     MakeValueAttribute(u"RootFlag", Variant(true)),
                     MakeValueAttribute(u"EndFlag", Variant(LONG{0})),
                     MakeValueAttribute(u"Colour", Variant(u"red"))})
          .Get(),
      &hr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_TRUE(IsRegistered(1, u"N1"));
  EXPECT_EQ(PointOf(node.Get()), std::make_pair(2.5, -4.0));
  double rotation = 0;
  node.As<IMireloFeatureRotation>()->get_Rotation(&rotation);
  EXPECT_EQ(rotation, 30.0);
  VARIANT_BOOL root = 0, end = 0;
  node.As<IMireloNodeImpl>()->get_RootFlag(&root);
  node.As<IMireloNodeImpl>()->get_EndFlag(&end);
  EXPECT_EQ(root, VARIANT_TRUE);
  EXPECT_EQ(end, VARIANT_FALSE);
  // Applied without notification: change bits, no pending change.
  EXPECT_EQ(Base(node.Get())->PendingBits(), 0u);
  // The change bits must be exactly these three, so a position set from attributes is marked as
  // changed without passing through a pending state.
  EXPECT_EQ(Base(node.Get())->ChangeBits(),
            changed::kPosition | changed::kRotation | changed::kAttributeFields);
  Variant colour;
  ASSERT_EQ(node->GetAttributeValue(BString(u"Colour").Get(), colour.Put()), S_OK);
  EXPECT_EQ(ValueText(colour.Get()), "BSTR red");
  // The initial position goes to the feature row.
  Held<RecordingFeature> feature = MakeRecordingFeature();
  EXPECT_EQ(node.As<IMireloElementImpl>()->FillFeatureRow(feature.Get()), S_OK);
  // The journal holds each write in its order: the shape, the rotation in column 17, x and y in
  // columns 15 and 16, and the name in column 3. Comparing the whole list also catches a write
  // that is missing or done twice.
  EXPECT_EQ(feature->journal, (std::vector<std::string>{"shape", "17=R8 30", "15=R8 2.5",
                                                        "16=R8 -4", "3=BSTR N1"}));
}

TEST_F(NodeTest, WithoutPositionAttributesStandsAtTheOriginWithoutAnInitialPoint) {
  ComPtr<IMireloElement> node =
      MakeWith(stations_, u"N1", AttributeList({MakeValueAttribute(u"Other", Variant())}).Get());
  // With no position attribute the shape is still there, at (0, 0), and the row gets zeros for
  // both coordinates and the rotation.
  EXPECT_EQ(PointOf(node.Get()), std::make_pair(0.0, 0.0));
  Held<RecordingFeature> feature = MakeRecordingFeature();
  node.As<IMireloElementImpl>()->FillFeatureRow(feature.Get());
  EXPECT_EQ(feature->journal,
            (std::vector<std::string>{"shape", "17=R8 0", "15=R8 0", "16=R8 0", "3=BSTR N1"}));
}

// The point set last is the initial position the record takes, over the one
// the position attributes gave; a later position attribute moves only its own
// coordinate of it.
TEST_F(NodeTest, ItsRecordTakesTheInitialPositionSetLast) {
  ComPtr<IMireloElement> node = MakeWith(
      stations_, u"N1",
      AttributeList({MakeValueAttribute(u"InitialXPosition", Variant(2.5)),
                     MakeValueAttribute(u"InitialYPosition", Variant(-4.0))})
          .Get());
  // SetPoint replaces both coordinates of the initial position, so the 2.5 and -4 from the
  // attributes must not reach the row any more.
  ASSERT_EQ(node.As<IMireloFeatureNodeGeometry>()->SetPoint(NewPoint(7, 8).Get()), S_OK);
  Held<RecordingFeature> feature = MakeRecordingFeature();
  ASSERT_EQ(node.As<IMireloElementImpl>()->FillFeatureRow(feature.Get()), S_OK);
  EXPECT_EQ(feature->journal, (std::vector<std::string>{"shape", "17=R8 0", "15=R8 7",
                                                        "16=R8 8", "3=BSTR N1"}));
  // Only y is given here. The row must then hold x = 7 from the point and y = 1.5 from the
  // attribute; building a new initial point from the attribute alone would lose the 7.
  ASSERT_EQ(node.As<IMireloElementImpl>()->ApplyAttribute(
                AttributeList({MakeValueAttribute(u"InitialYPosition", Variant(1.5))}).Get(),
                nullptr),
            S_OK);
  // A new feature is used so that its journal starts empty and shows this second filling only.
  Held<RecordingFeature> again = MakeRecordingFeature();
  ASSERT_EQ(node.As<IMireloElementImpl>()->FillFeatureRow(again.Get()), S_OK);
  EXPECT_EQ(again->journal, (std::vector<std::string>{"shape", "17=R8 0", "15=R8 7",
                                                      "16=R8 1.5", "3=BSTR N1"}));
}

// A point set in another reference is the initial position in the node's own;
// the caller's point is copied, never moved.
TEST_F(NodeTest, ASetPointIsTakenInTheNodesReferenceAndTheCallersPointStays) {
  storedD1_->readOnly = VARIANT_TRUE;
  // The reference is set before the load so that the node made afterwards has it as its own.
  storedD1_->spatialReference = Shifted(u"grid", 0);
  ASSERT_EQ(net_->Load(3), S_OK);
  ComPtr<IMireloElement> node = Node(u"N1");
  ComPtr<IPoint> point = NewPoint(7, 8);
  // The point's reference lies 5 to the east of the node's, so x = 7 there is 7 + 5 = 12 here and
  // y stays 8.
  ASSERT_EQ(point.As<IGeometry>()->putref_SpatialReference(Shifted(u"east", 5).Get()), S_OK);
  ASSERT_EQ(node.As<IMireloFeatureNodeGeometry>()->SetPoint(point.Get()), S_OK);
  // The conversion must be done on a copy. Projecting the caller's point itself would turn its 7
  // into 12 behind the caller's back.
  EXPECT_EQ(CoordsOf(point.Get()), std::make_pair(7.0, 8.0));
  Held<RecordingFeature> feature = MakeRecordingFeature();
  ASSERT_EQ(node.As<IMireloElementImpl>()->FillFeatureRow(feature.Get()), S_OK);
  EXPECT_EQ(feature->journal, (std::vector<std::string>{"shape", "17=R8 0", "15=R8 12",
                                                        "16=R8 8", "3=BSTR N1"}));
}

// The commit of a position writes the initial point into the node's record
// and lets go of it; a node without a record keeps it for the record it gets.
TEST_F(NodeTest, ThePositionCommitMovesTheInitialPointIntoTheRecordOrKeepsItWithoutOne) {
  ComPtr<IMireloElement> node = Node(u"N1");
  ASSERT_EQ(node.As<IMireloFeatureNodeGeometry>()->SetPoint(NewPoint(7, 8).Get()), S_OK);
  // This flush finds no record to write to, so the initial point has to outlive it. The filling
  // below still gets 7 and 8, not zeros.
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  Held<RecordingFeature> filled = MakeRecordingFeature();
  ASSERT_EQ(node.As<IMireloElementImpl>()->FillFeatureRow(filled.Get()), S_OK);
  EXPECT_EQ(filled->journal, (std::vector<std::string>{"shape", "17=R8 0", "15=R8 7",
                                                       "16=R8 8", "3=BSTR N1"}));

  Held<RecordingFeature> record = MakeRecordingFeature();
  // From here on the node has a record, and the next commit has somewhere to write the point.
  ASSERT_EQ(node.As<IMireloElementImpl>()->putref_Feature(record.Get()), S_OK);
  ASSERT_EQ(node.As<IMireloFeatureNodeGeometry>()->SetPoint(NewPoint(-1, 2).Get()), S_OK);
  // Whatever was written while the record was given to the node is cleared, so the journal shows
  // only what the commit does: both coordinates, then one store.
  record->journal.clear();
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(record->journal, (std::vector<std::string>{"15=R8 -1", "16=R8 2", "store"}));
  Held<RecordingFeature> after = MakeRecordingFeature();
  ASSERT_EQ(node.As<IMireloElementImpl>()->FillFeatureRow(after.Get()), S_OK);
  // Once written, the initial point is let go, so a fresh row gets 0 and 0 although the node
  // stands at (-1, 2). The row takes the initial point and not the present position.
  EXPECT_EQ(after->journal, (std::vector<std::string>{"shape", "17=R8 0", "15=R8 0",
                                                      "16=R8 0", "3=BSTR N1"}));
}

TEST_F(NodeTest, FlagsAreSetOnlyByExactlyVariantTrueAndAnnouncedThroughTheFeatureSide) {
  ComPtr<IMireloElement> node = Node(u"N1");
  // Two interfaces lead to the same flags: the implementation side sets them without a word, the
  // feature side also announces the change. The test goes through the first for the root flag and
  // the second for the end flag.
  ComPtr<IMireloNodeImpl> quiet = node.As<IMireloNodeImpl>();
  ComPtr<IMireloFeatureNodeFlags> announced = node.As<IMireloFeatureNodeFlags>();
  VARIANT_BOOL flag = 0;
  ASSERT_EQ(quiet->put_RootFlag(VARIANT_TRUE), S_OK);
  quiet->get_RootFlag(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
  // VARIANT_TRUE is -1, so a plain 1 is not it. The call succeeds, but it turns the flag off
  // instead of leaving it on.
  ASSERT_EQ(quiet->put_RootFlag(1), S_OK);
  quiet->get_RootFlag(&flag);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(Base(node.Get())->PendingBits(), 0u);
  ASSERT_EQ(announced->put_EndFlag(VARIANT_TRUE), S_OK);
  announced->get_EndFlag(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
  // The end flag has a pending bit of its own, kThird, while the root flag uses kSecond, as the
  // next test shows.
  EXPECT_EQ(Base(node.Get())->PendingBits(), pending::kThird);
  // A second announcement of the same flag waits for the flush.
  EXPECT_EQ(node.As<IMireloElementEditImpl>()->NotifyNodeFlagChanged(VARIANT_FALSE), S_FALSE);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(Base(node.Get())->PendingBits(), 0u);
  // Both bits of the group are compared, so the commit has to mark the whole second group as
  // changed and not just part of it.
  EXPECT_EQ(Base(node.Get())->ChangeBits() & changed::kSecondGroup, changed::kSecondGroup);
}

TEST_F(NodeTest, ARootFlagAttributeEqualToTheFlagAnnouncesNothing) {
  ComPtr<IMireloElement> node = Node(u"N1");
  ComPtr<IMireloElementImpl> impl = node.As<IMireloElementImpl>();
  // A new node's root flag is off, so false changes nothing and no bit is set. The attribute is
  // compared with the flag first and announced only if they differ.
  ASSERT_EQ(impl->ApplyAttribute(AttributeList({MakeValueAttribute(u"RootFlag", Variant(false))}).Get(),
                                 nullptr),
            S_OK);
  EXPECT_EQ(Base(node.Get())->PendingBits(), 0u);
  // A SHORT of -1 has the value of VARIANT_TRUE and differs from the flag, so this time it is set
  // and announced.
  ASSERT_EQ(impl->ApplyAttribute(
                AttributeList({MakeValueAttribute(u"RootFlag", Variant(SHORT{-1}))}).Get(),
                nullptr),
            S_OK);
  EXPECT_EQ(Base(node.Get())->PendingBits(), pending::kSecond);
  VARIANT_BOOL flag = 0;
  node.As<IMireloNodeImpl>()->get_RootFlag(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
}

// The names an enumeration of links hands out, in its order.
std::vector<std::u16string> LinkNames(IEnumMireloLink* links) {
  std::vector<std::u16string> names;
  ComPtr<IMireloLink> link;
  // The loop ends at the first answer other than S_OK or at an empty link, and a null enumeration
  // gives an empty list. The order and repeated names are kept, because the test of the filters
  // checks both.
  while (links && links->Next(link.Put()) == S_OK && link) {
    BString name;
    link.As<IMireloElement>()->get_Name(name.Put());
    names.emplace_back(name.View());
  }
  return names;
}

TEST_F(NodeTest, IncidentEnumerationsListEndingThenStartingLinksByFilter) {
  ComPtr<IMireloElement> hub = Node(u"Hub");
  ComPtr<IMireloElement> other = Node(u"Other");
  ComPtr<IMireloElement> in = Link(u"In");
  ComPtr<IMireloElement> out = Link(u"Out");
  ComPtr<IMireloElement> loop = Link(u"Loop");
  // The loop is connected last and joins the hub's ending and its starting list, so it is the one
  // link that tells the filters apart.
  Connect(in.Get(), other.Get(), hub.Get());
  Connect(out.Get(), hub.Get(), other.Get());
  Connect(loop.Get(), hub.Get(), hub.Get());
  ComPtr<IMireloNodeBaseImpl> lists = hub.As<IMireloNodeBaseImpl>();
  // Each list gives its newest link first: Loop and In end at the hub, Loop and Out start from it.
  // All joins the two lists, so Loop comes twice; Once drops the second Loop. An unknown filter
  // such as 7 is answered like All.
  const struct {
    LONG filter;
    std::vector<std::u16string> names;
  } cases[] = {
      {IncidentLinksAll, {u"Loop", u"In", u"Loop", u"Out"}},
      {IncidentLinksStarting, {u"Loop", u"Out"}},
      {IncidentLinksEnding, {u"Loop", u"In"}},
      {IncidentLinksOnce, {u"Loop", u"In", u"Out"}},
      {7, {u"Loop", u"In", u"Loop", u"Out"}},
  };
  for (const auto& c : cases) {
    ComPtr<IEnumMireloLink> links;
    ASSERT_EQ(lists->get_IncidentLinks(c.filter, links.Put()), S_OK);
    EXPECT_EQ(LinkNames(links.Get()), c.names) << c.filter;
  }
  // A link is listed once however often it is added.
  EXPECT_EQ(lists->AddEndingLink(in.As<IMireloLink>().Get()), S_FALSE);
  // A null link is refused with an error, unlike a link already listed, which is only told apart
  // from a new one by S_FALSE.
  EXPECT_EQ(lists->AddEndingLink(nullptr), E_UNEXPECTED);
  // Links without a feature have none to give.
  ComPtr<IEnumMireloFeatureLink> features;
  ASSERT_EQ(hub.As<IMireloNode>()->get_AllIncidentFeatureLinks(0, features.Put()), S_OK);
  // The count starts at -1 so that the 0 must have been written by the enumeration: asking
  // succeeds and gives an empty enumeration, not a null one.
  LONG count = -1;
  features->get_Count(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(NodeTest, SymbologyCellsAreKeptPerContextKey) {
  ComPtr<IMireloElement> node = Node(u"N1");
  ComPtr<IMireloElementSymbologyImpl> cells = node.As<IMireloElementSymbologyImpl>();
  ULONG value = 0;
  // A key without a cell is no error: the answer is S_FALSE and the value is set to all ones, so a
  // caller that ignores the code does not mistake it for cell 0.
  EXPECT_EQ(cells->GetSymbol(7, &value), S_FALSE);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  ASSERT_EQ(cells->SetSymbol(7, 3), S_OK);
  ASSERT_EQ(cells->SetSymbol(8, 4), S_OK);
  // Setting key 7 again replaces 3 by 5 and adds no second entry, so one removal is enough to
  // clear it and the next one answers S_FALSE. Key 8 keeps its 4 throughout.
  ASSERT_EQ(cells->SetSymbol(7, 5), S_OK);
  EXPECT_EQ(cells->GetSymbol(7, &value), S_OK);
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(cells->RemoveSymbol(7), S_OK);
  EXPECT_EQ(cells->RemoveSymbol(7), S_FALSE);
  EXPECT_EQ(cells->GetSymbol(8, &value), S_OK);
  EXPECT_EQ(value, 4u);
}

class NodePortTest : public NodeTest {
 protected:
  // The node stands at (10, 20) away from the origin, so that an offset added to its point can be
  // told from a bare offset. The context is registered but gets no cell here; tests that need one
  // call GiveCell.
  void SetUp() override {
    NodeTest::SetUp();
    symbology_ = diagram_.As<IMireloDiagramSymbologyImpl>();
    context_ = NewToken();
    display_ = NewToken();
    ASSERT_EQ(symbology_->RegisterContext(display_.Get(), context_.Get(), VARIANT_FALSE), S_OK);
    node_ = Node(u"N1");
    MoveTo(node_.Get(), 10, 20);
    geometry_ = node_.As<IMireloFeatureNodeGeometry>();
  }
  // The interfaces to the node and the diagram are let go before the base takes the diagram down.
  void TearDown() override {
    geometry_ = nullptr;
    node_ = nullptr;
    symbology_ = nullptr;
    NodeTest::TearDown();
  }
  // Gives the node a cell in the context, with its bounds and the offset of port 2.
  void GiveCell() {
    // AddCell comes first because it writes the cell number the next three calls use. SetSymbol
    // comes last and makes the node find the cell: the key is computed from the context, so the
    // cell counts in that context only.
    ULONG cell = 0;
    ASSERT_EQ(symbology_->AddCell(context_.Get(), node_.Get(), 0.0, &cell), S_OK);
    // Bounds and offsets are relative to the node's point. At (10, 20) the bounds give the box 8,
    // 19, 13, 24, and the offset of port 2 gives (15, 15).
    ASSERT_EQ(symbology_->SetCellBounds(context_.Get(), cell, -2, -1, 3, 4), S_OK);
    ASSERT_EQ(symbology_->SetPortOffset(context_.Get(), cell, 2, 5, -5), S_OK);
    ASSERT_EQ(node_.As<IMireloElementSymbologyImpl>()->SetSymbol(
                  point_parts::CellKeyOf(context_.Get()), cell),
              S_OK);
  }
  // The box is returned as minimum x, minimum y, maximum x, maximum y, the order in which the
  // bounds are also given to the cell.
  std::vector<double> Box() {
    double box[4] = {0, 0, 0, 0};
    EXPECT_EQ(geometry_->QueryBoundingBox(context_.Get(), &box[0], &box[1], &box[2], &box[3]),
              S_OK);
    return {box[0], box[1], box[2], box[3]};
  }
  // Only a class whose geometry type is 1 counts as a point class; a failed call counts as none.
  // The box tests choose what they expect by this answer.
  bool PointClass() {
    LONG type = 0;
    return SUCCEEDED(Public(stations_)->get_GeometryType(&type)) && type == 1;
  }
  // Asks in the fixture's context. Even a port without an offset must succeed, since the node's
  // own point stands in for it.
  std::pair<double, double> Port(LONG port) {
    ComPtr<IPoint> point;
    EXPECT_EQ(geometry_->GetPortPoint(context_.Get(), port, point.Put()), S_OK);
    return CoordsOf(point.Get());
  }

  ComPtr<IMireloDiagramSymbologyImpl> symbology_;
  ComPtr<IUnknown> context_, display_;
  ComPtr<IMireloElement> node_;
  ComPtr<IMireloFeatureNodeGeometry> geometry_;
};

TEST_F(NodePortTest, WithoutACellEveryPortIsTheNodesPointAndThePointsBoxIsTheUnitBox) {
  // A class that tells no geometry type takes its box from the shape, as a
  // container does; a point class gives the unit box around the point.
  const std::vector<double> expected = PointClass() ? std::vector<double>{9.5, 19.5, 10.5, 20.5}
                                                   : std::vector<double>{10, 20, 10, 20};
  // For a point class the unit box reaches half a unit to each side: 10 - 0.5 and 20 - 0.5 up to
  // 10 + 0.5 and 20 + 0.5. Otherwise the box is that of the single point, with no extent.
  EXPECT_EQ(Box(), expected);
  EXPECT_EQ(Port(0), std::make_pair(10.0, 20.0));
  EXPECT_EQ(Port(2), std::make_pair(10.0, 20.0));
  // The count starts at 9, so reading 0 shows that the call wrote it and did not just succeed.
  ULONG count = 9;
  EXPECT_EQ(geometry_->GetPortCount(context_.Get(), &count), S_OK);
  EXPECT_EQ(count, 0u);
}

TEST_F(NodePortTest, ACellGivesPortsTheirOffsetsAndAPointsBoxItsBounds) {
  GiveCell();
  if (PointClass()) {
    // The cell's bounds replace the unit box: 10 - 2, 20 - 1, 10 + 3 and 20 + 4.
    EXPECT_EQ(Box(), (std::vector<double>{8, 19, 13, 24}));
  }
  EXPECT_EQ(Port(0), std::make_pair(10.0, 20.0));
  EXPECT_EQ(Port(2), std::make_pair(15.0, 15.0));
  // A port the cell has no offset for is the node's point.
  EXPECT_EQ(Port(3), std::make_pair(10.0, 20.0));
  ULONG count = 0;
  EXPECT_EQ(geometry_->GetPortCount(context_.Get(), &count), S_OK);
  // Only a lower limit is checked, because setting an offset for port 2 makes the cell cover at
  // least that many ports.
  EXPECT_GE(count, 2u);
  // Another context finds no cell.
  ComPtr<IUnknown> other = NewToken();
  // The same port 2 in a context that knows no cell must fall back to the node's point and not
  // borrow the offset of the first context.
  ComPtr<IPoint> point;
  ASSERT_EQ(geometry_->GetPortPoint(other.Get(), 2, point.Put()), S_OK);
  EXPECT_EQ(CoordsOf(point.Get()), std::make_pair(10.0, 20.0));
}

TEST_F(NodePortTest, ALinkEndsAtThePortOfItsNode) {
  GiveCell();
  ComPtr<IMireloElement> other = Node(u"N2");
  ComPtr<IMireloElement> link = Link(u"L1");
  // Port 2 is given for the start and port 0 for the end. The start is therefore (10 + 5, 20 - 5)
  // = (15, 15) in the context with the cell.
  Connect(link.Get(), node_.Get(), other.Get(), 2, 0);
  ComPtr<IPoint> origin;
  ASSERT_EQ(link.As<IMireloFeatureLinkGeometry>()->get_OriginPoint(context_.Get(), origin.Put()),
            S_OK);
  EXPECT_EQ(CoordsOf(origin.Get()), std::make_pair(15.0, 15.0));
  // So does its shape in the context, and the node stays where it is.
  ComPtr<IGeometry> shape;
  ASSERT_EQ(link.As<IMireloElementImpl>()->get_Geometry(context_.Get(), shape.Put()), S_OK);
  ASSERT_EQ(shape.As<ICurve>()->get_FromPoint(origin.Put()), S_OK);
  EXPECT_EQ(CoordsOf(origin.Get()), std::make_pair(15.0, 15.0));
  // The port moves only the end of the link. Adding the offset to the node's own point object
  // instead of a copy would show here as (15, 15).
  EXPECT_EQ(PointOf(node_.Get()), std::make_pair(10.0, 20.0));
  // Without a context the link ends at the node's point.
  ASSERT_EQ(link.As<IMireloElementImpl>()->get_Geometry(nullptr, shape.Put()), S_OK);
  ASSERT_EQ(shape.As<ICurve>()->get_FromPoint(origin.Put()), S_OK);
  EXPECT_EQ(CoordsOf(origin.Get()), std::make_pair(10.0, 20.0));
}

TEST_F(NodeTest, ATransformationThatGivesNoShapeKeepsTheNodesShape) {
  ComPtr<IMireloElement> node = Node(u"N1");
  MoveTo(node.Get(), 1, 2);
  // The null transformation is refused before the shape is replaced, so the point read next is the
  // one set before the call.
  EXPECT_EQ(node.As<IMireloNodeImpl>()->TransformGeometry(nullptr, 45), E_INVALIDARG);
  EXPECT_EQ(PointOf(node.Get()), std::make_pair(1.0, 2.0));
}

TEST_F(NodeTest, ARemovedNodeRefusesItsOwnOperationsAsANodeAndTheBasesAsAnElement) {
  ComPtr<IMireloElement> node = Node(u"N1");
  ASSERT_EQ(node.As<IMireloElementImpl>()->Remove(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(IsRegistered(1, u"N1"));
  ComPtr<IPoint> point;
  EXPECT_EQ(node.As<IMireloFeatureNodeGeometry>()->get_Point(point.Put()), SCH_E_OBJECT_DELETED);
  // A removed element reports which interface refused. The node's own operations report
  // IMireloNode, although the call came through IMireloFeatureNodeGeometry; what the base refuses
  // is reported as IMireloElement.
  EXPECT_EQ(reporter_.Reports().back().failing, IMireloNode::iid);
  ComPtr<IEnumMireloLink> links;
  EXPECT_EQ(node.As<IMireloNodeBaseImpl>()->get_IncidentLinks(0, links.Put()),
            SCH_E_OBJECT_DELETED);
  EXPECT_EQ(reporter_.Reports().back().failing, IMireloNode::iid);
  BString name;
  EXPECT_EQ(node->get_Name(name.Put()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(reporter_.Reports().back().failing, IMireloElement::iid);
  // The symbology cells work on a removed node.
  EXPECT_EQ(node.As<IMireloElementSymbologyImpl>()->SetSymbol(1, 1), S_OK);
}

LONG IncidentLinkCount(IMireloElement* node) {
  ComPtr<IEnumMireloLink> links;
  // The -1 stays when the enumeration cannot be had, as for a removed node, so a failure is not
  // mistaken for a node without links.
  LONG count = -1;
  if (SUCCEEDED(ComPtr<IMireloElement>(node).As<IMireloNodeBaseImpl>()->get_IncidentLinks(
          IncidentLinksAll, links.Put())) &&
      links) {
    links->get_Count(&count);
  }
  return count;
}

// Whether the record of a removed node and link can be made: when it cannot,
// they leave the tables and the end's lists they were entered in again.
class NodeComeBackTest : public NodeTest, public ::testing::WithParamInterface<bool> {
 protected:
  // A new buffer of the diagram's feature class of `elementClass`, for a
  // record to be made from.
  ComPtr<IRowBuffer> RecordBuffer(SchematicElementClass* elementClass) {
    // The feature class has to exist in the diagram before it can be fetched from the container,
    // so it is ensured first. The buffer comes from that class so that the record made from it has
    // the right columns.
    EXPECT_EQ(diagram_.As<IMireloDiagramImpl>()->EnsureFeatureClass(Public(elementClass)), S_OK);
    ComPtr<IMireloFeatureClass> featureClass;
    diagram_.As<IMireloFeatureClassContainer>()->GetFeatureClass(Public(elementClass),
                                                                 featureClass.Put());
    ComPtr<IFeatureBuffer> buffer;
    // If the class gives no rows, the buffer stays empty and the check below fails the test, with
    // no call on a null pointer.
    if (ComPtr<IFeatureClass> rows = featureClass.As<IFeatureClass>()) {
      rows->CreateFeatureBuffer(buffer.Put());
    }
    EXPECT_TRUE(buffer);
    return buffer.As<IRowBuffer>();
  }
};

TEST_P(NodeComeBackTest, ARemovedNodeAndLinkComeBackOnlyWithTheirRecords) {
  // The one flag decides everything expected below: whether there is a buffer, the result codes,
  // the deleted state, the registrations and the count at the other end.
  const bool recordMade = GetParam();
  ComPtr<IMireloElement> node = Node(u"N1");
  ComPtr<IMireloElement> other = Node(u"N2");
  ComPtr<IMireloElement> link = Link(u"L1");
  Connect(link.Get(), node.Get(), other.Get());
  ASSERT_EQ(node.As<IMireloElementImpl>()->Remove(VARIANT_FALSE), S_OK);
  // Removing the node also removes the link that starts at it, and that link leaves the list of
  // the node at its other end. All three effects have to be undone later.
  ASSERT_TRUE(Base(link.Get())->IsDeleted());
  ASSERT_FALSE(IsRegistered(1, u"N1"));
  ASSERT_EQ(IncidentLinkCount(other.Get()), 0);
  // A record is made from a buffer of the class; without one, none can be.
  const ComPtr<IRowBuffer> nodeBuffer = recordMade ? RecordBuffer(stations_) : nullptr;
  const ComPtr<IRowBuffer> linkBuffer = recordMade ? RecordBuffer(lines_) : nullptr;
  const HRESULT expected = recordMade ? S_OK : E_FAIL;
  // The node comes back before the link that starts at it. Without a buffer each call fails, and
  // the element must be just as removed as before.
  EXPECT_EQ(node.As<IMireloElementImpl>()->CreateFeature(1, nodeBuffer.Get()), expected);
  EXPECT_EQ(link.As<IMireloElementImpl>()->CreateFeature(2, linkBuffer.Get()), expected);
  EXPECT_EQ(Base(node.Get())->IsDeleted(), !recordMade);
  EXPECT_EQ(Base(link.Get())->IsDeleted(), !recordMade);
  EXPECT_EQ(IsRegistered(1, u"N1"), recordMade);
  EXPECT_EQ(IsRegistered(2, u"L1"), recordMade);
  // N2 was never removed, so its list is where a half-undone return would show: a link entered
  // there before its record failed would leave a count of 1.
  EXPECT_EQ(IncidentLinkCount(other.Get()), recordMade ? 1 : 0);
  ComPtr<IMireloFeature> feature;
  // An element still removed refuses even to be asked for its feature, while one that came back
  // hands out the record just made.
  EXPECT_EQ(node.As<IMireloElementImpl>()->get_Feature(feature.Put()),
            recordMade ? S_OK : SCH_E_OBJECT_DELETED);
  EXPECT_EQ(feature != nullptr, recordMade);
  // Brought back or not, the element can be brought back once more only
  // while it is removed.
  EXPECT_EQ(node.As<IMireloElementImpl>()->CreateFeature(3, RecordBuffer(stations_).Get()),
            recordMade ? E_FAIL : S_OK);
}

INSTANTIATE_TEST_SUITE_P(Records, NodeComeBackTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Made" : "NotMade");
                         });

TEST_F(NodeTest, ANodeComesBackOnlyWhileItHasItsDiagram) {
  ComPtr<IMireloElement> kept = Node(u"N1");
  EXPECT_EQ(kept.As<IMireloElementImpl>()->CreateFeature(1, nullptr), E_FAIL);  // not removed
  // Unlike Remove, a quiet removal also lets go of the diagram, so there is nothing the element
  // could be entered in again. It stays deleted after the failed call, and the link below behaves
  // the same way.
  ASSERT_EQ(kept.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
  EXPECT_EQ(kept.As<IMireloElementImpl>()->CreateFeature(1, nullptr), E_FAIL);
  EXPECT_TRUE(Base(kept.Get())->IsDeleted());
  ComPtr<IMireloElement> link = Link(u"L1");
  ASSERT_EQ(link.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
  EXPECT_EQ(link.As<IMireloElementImpl>()->CreateFeature(1, nullptr), E_FAIL);
}

// An outer object over a point node that answers what the node answers, but
// the library's own way into it.
class HidingOuter final : public Unknown {
 public:
  // The node is made as the inner part of this object: it receives the outer unknown, to which its
  // interfaces pass their reference counting and queries.
  HidingOuter() : node_(new MireloNode(NonDelegatingUnknown())) {}
  // The release must go through the node's non-delegating unknown. A release through one of its
  // ordinary interfaces would count down the outer object instead, which is already being
  // destroyed.
  ~HidingOuter() override { node_->NonDelegatingUnknown()->Release(); }
  // Not counted: the node lives as long as the outer object.
  MireloNode* Inner() const { return node_; }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    // This refusal stands before the node is asked, because the node would answer. IUnknown is
    // also kept from the node, so that the whole has one identity, that of the outer object.
    // Everything else the node knows is answered by the node itself.
    if (riid == IMireloElementInternal::iid) return E_NOINTERFACE;
    if (riid != IUnknown::iid && SUCCEEDED(node_->NonDelegatingUnknown()->QueryInterface(riid, out))) {
      return S_OK;
    }
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  // Holds the one reference the node was created with, which the destructor gives back.
  MireloNode* node_;
};

TEST_F(NodeTest, TheLibrarysOwnNodeAndElementAreFoundBehindTheirInterfacesAsTheirOuterObjectAnswers) {
  ComPtr<IMireloElement> plain = Make(stations_, u"N1");
  ComPtr<IMireloElement> onLink = Make(nodesOnLinks_, u"P1");
  ComPtr<IMireloElement> line = Make(lines_, u"L1");
  ASSERT_TRUE(plain && onLink && line);
  ComPtr<IMireloElementInternal> internal = plain.As<IMireloElementInternal>();
  // The expected pointer is fetched by the internal interface directly, so the lookups below are
  // compared with something they did not compute themselves.
  MireloNode* own = internal->Self()->AsPointNode();
  ASSERT_NE(own, nullptr);
  ComPtr<HidingOuter> outer;
  // Attach takes over the reference the new object starts with; counting it once more would leave
  // the outer object alive after the test.
  outer.Attach(new HidingOuter);
  ComPtr<IMireloNode> hiddenNode;
  ComPtr<IMireloElement> hiddenElement;
  ASSERT_EQ(QueryInterfaceAs(outer->NonDelegatingUnknown(), &hiddenNode), S_OK);
  ASSERT_EQ(QueryInterfaceAs(outer->NonDelegatingUnknown(), &hiddenElement), S_OK);
  // Twice each: the first questions teach the kinds, the second are told by them.
  for (int round = 0; round < 2; ++round) {
    // The round is added to any failure message, which tells a lookup that fails on first sight
    // from one that goes wrong only when the kind is already known.
    SCOPED_TRACE(round);
    EXPECT_EQ(LibraryNodeOf(plain.As<IMireloNode>().Get()), own);
    // A node on link answers IMireloNode too but is no point node, so the lookup gives null
    // without an error, in both rounds.
    EXPECT_EQ(LibraryNodeOf(onLink.As<IMireloNode>().Get()), nullptr);
    EXPECT_EQ(LibraryNodeOf(nullptr), nullptr);
    EXPECT_EQ(LibraryElementOf(plain.Get()), internal->Self());
    // The element lookup is wider than the node lookup: it also finds a link's own object.
    EXPECT_EQ(LibraryElementOf(line.Get()), line.As<IMireloElementInternal>()->Self());
    EXPECT_EQ(LibraryElementOf(nullptr), nullptr);
    // The node an outer object controls is of the kind taught, and the outer
    // object refuses the way in.
    EXPECT_EQ(LibraryNodeOf(hiddenNode.Get()), nullptr);
    EXPECT_EQ(LibraryElementOf(hiddenElement.Get()), nullptr);
    // The hidden interface really is the inner node's own pointer, the same kind of object as the
    // plain node. The null answers above therefore come from asking the outer object, and not from
    // a stranger behind the interface.
    EXPECT_EQ(static_cast<IMireloNode*>(outer->Inner()), hiddenNode.Get());
  }
}

}  // namespace
}  // namespace orvo::testing
