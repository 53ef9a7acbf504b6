// Each feature-side creation writes the fixed values and its kind columns into
// a new stored row bound to its new elemen
#include <functional>
#include <map>

#include "diagram/create_fixture.h"
#include "elements/element_columns.h"

namespace orvo::testing {
namespace {

using CreateColumnsTest = CreationOnLineTest;

// Runs creations through the edit interface and reads back the row each one stored: the fixed
// columns that are the same for all, then the columns of its kind. A case pairs a creation with
// the column texts it must leave; the test makes the feature, compares, finds the element bound to
// the row and removes it before the next case. The remaining tests look at the node's shape, the
// applied attributes, the moment of the commit and a link's missing end node.
struct ColumnsCase {
  const char* operation;
  // Captures the test's locals and fixture members by reference, so it may run only within the
  // test that built it.
  std::function<HRESULT(IMireloFeature**)> create;
  // Column index to expected text. A column left out is not read at all, so absence here does not
  // mean that the column is empty.
  std::map<LONG, std::string> kindColumns;
};

// The columns a case reads: the kind's, up to the last a sublink has.
constexpr LONG kLastKindColumn = 20;

// The cases share one net and one name, so each element is removed at the end of its turn.
TEST_F(CreateColumnsTest, EachCreationWritesTheFixedValuesAndItsKindColumns) {
  const BString name(u"New");
  const std::vector<ColumnsCase> cases = {
      {"node",
       [&](IMireloFeature** out) {
         // The point (3, 4) is to be found again in columns 15 and 16.
         return edit_->CreateNode(stationRows_.Get(), PointIn(GridReference().Get(), 3, 4).Get(),
                                  name.Get(), out);
       },
       {{15, "3"}, {16, "4"}, {17, "0"}}},
      {"link",
       [&](IMireloFeature** out) {
         // The ends are given in the opposite order to the fixture's link, which runs from `a_` to
         // `b_`, so swapped columns could not go unnoticed.
         return edit_->CreateLink(lineRows_.Get(), b_.Get(), a_.Get(), name.Get(), out);
       },
       {{15, "B"}, {16, "A"}, {17, "0"}, {18, "0"}, {19, "0"}}},
      {"node on link, relative",
       [&](IMireloFeature** out) {
         // With VARIANT_TRUE the position is a fraction of the link and is stored as given.
         return edit_->CreateNodeOnLink(pinRows_.Get(), l_.Get(), 0.75, VARIANT_TRUE, name.Get(),
                                        out);
       },
       {{15, "0.75"}, {16, "L"}, {17, "0"}}},
      {"node on link, a distance along the link",
       [&](IMireloFeature** out) {
         // With VARIANT_FALSE the position is a distance and is stored as a fraction: 50 becomes
         // 0.25, so the link is 200 long.
         return edit_->CreateNodeOnLink(pinRows_.Get(), l_.Get(), 50, VARIANT_FALSE, name.Get(),
                                        out);
       },
       {{15, "0.25"}, {16, "L"}, {17, "0"}}},
      {"node on link, past the link's end",
       [&](IMireloFeature** out) {
         // 300 of 200 would be 1.5, and the stored value is held at 1. A distance out of range is
         // clamped, while a relative position of 1.5 is refused.
         return edit_->CreateNodeOnLink(pinRows_.Get(), l_.Get(), 300, 0, name.Get(), out);
       },
       {{15, "1"}, {16, "L"}, {17, "0"}}},
      {"node on link, before the link's start",
       [&](IMireloFeature** out) {
         // A distance below 0 is clamped to 0 in the same way.
         return edit_->CreateNodeOnLink(pinRows_.Get(), l_.Get(), -5, 0, name.Get(), out);
       },
       {{15, "0"}, {16, "L"}, {17, "0"}}},
      {"sublink",
       [&](IMireloFeature** out) {
         // The reference link comes before the two ends, and its name goes to column 20, after the
         // columns a link has too.
         return edit_->CreateSubLink(pieceRows_.Get(), l_.Get(), a_.Get(), b_.Get(), name.Get(),
                                     out);
       },
       {{15, "A"}, {16, "B"}, {17, "0"}, {18, "0"}, {19, "0"}, {20, "L"}}},
      {"node on link from attributes",
       [&](IMireloFeature** out) {
         // With no attributes to supply them, the position is 0.5 and the link's name stays empty.
         return edit_->CreateNodeOnLinkFromAttributes(pinRows_.Get(), nullptr, nullptr, name.Get(),
                                                      out);
       },
       {{15, "0.5"}, {16, ""}, {17, "0"}}},
      {"link from attributes",
       [&](IMireloFeature** out) {
         return edit_->CreateLinkFromAttributes(lineRows_.Get(), nullptr, nullptr, name.Get(), out);
       },
       {{15, ""}, {16, ""}, {17, "0"}, {18, "0"}, {19, "0"}}},
      {"sublink from attributes",
       [&](IMireloFeature** out) {
         return edit_->CreateSubLinkFromAttributes(pieceRows_.Get(), nullptr, name.Get(), out);
       },
       {{15, ""}, {16, ""}, {17, "0"}, {18, "0"}, {19, "0"}, {20, ""}}},
  };
  for (const ColumnsCase& test : cases) {
    SCOPED_TRACE(test.operation);
    ComPtr<IMireloFeature> made;
    ASSERT_EQ(test.create(made.Put()), S_OK);
    ASSERT_TRUE(made);
    // The same for every kind, with "New" as the name since all the cases use it.
    const std::map<LONG, std::string> fixed = {
        {element_row::kDiagramClassId, std::to_string(templateId_)},
        {element_row::kDiagramObjectId, std::to_string(diagramId_)},
        {element_row::kSchematicTid, "New"},
        {element_row::kIsInitial, "0"},
        {element_row::kIsDisplayed, "-1"},
        {element_row::kRelationObjectId, "-2"},
        {element_row::kRelationClassId, "-2"},
        {element_row::kDataSourceId, "-2"},
        {element_row::kUcid, "-2"},
        {element_row::kUoid, "-2"},
        {element_row::kUsid, "-2"},
        {element_row::kUpdateStatus, "3"},
    };
    for (const auto& [index, text] : fixed) {
      Variant value;
      ASSERT_EQ(made->get_Value(index, value.Put()), S_OK);
      EXPECT_EQ(Text(value), text) << "column " << index;
    }
    for (LONG index = element_row::kFirstKindColumn; index <= kLastKindColumn; ++index) {
      const auto expected = test.kindColumns.find(index);
      // The node case lists columns 15 to 17, so 18 to 20 are passed over for it.
      if (expected == test.kindColumns.end()) continue;
      Variant value;
      ASSERT_EQ(made->get_Value(index, value.Put()), S_OK);
      EXPECT_EQ(Text(value), expected->second) << "column " << index;
    }
    // The stored row stands for the new elemen
    ComPtr<IMireloElementImpl> element = ElementOf(made.Get());
    ASSERT_TRUE(element);
    EXPECT_EQ(ElementName(element.Get()), u"New");
    // Frees the name "New"; a node of a name already held would be refused.
    EXPECT_EQ(ElementOf(made.Get()).As<IMireloElement>()->Remove(), S_OK);
  }
}

// Works on the features the fixture has already made: the node `a_` and the link `l_`.
TEST_F(CreateColumnsTest, ANodesRowHasTheTransformedPointAsItsShapeAndTheLinksNone) {
  ComPtr<IGeometry> shape;
  ASSERT_EQ(storage_test::As<IFeature>(a_.Get())->get_ShapeCopy(shape.Put()), S_OK);
  ComPtr<IPoint> point = storage_test::As<IPoint>(shape.Get());
  ASSERT_TRUE(point);
  // The expected point is (0, 0), so the start values differ from it and a call that wrote nothing
  // would fail.
  double x = -1, y = -1;
  point->QueryCoords(&x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(0.0, 0.0));
  // The ends reached the link through its name columns.
  ComPtr<IMireloFeatureNode> origin, extremity;
  ASSERT_EQ(l_.As<IMireloFeatureLink>()->get_OriginNode(origin.Put()), S_OK);
  ASSERT_EQ(l_.As<IMireloFeatureLink>()->get_ExtremityNode(extremity.Put()), S_OK);
  // Compares COM identity, because pointers to different interfaces of one object need not be
  // equal.
  EXPECT_TRUE(IsSameObject(origin.Get(), a_.Get()));
  EXPECT_TRUE(IsSameObject(extremity.Get(), b_.Get()));
}

TEST_F(CreateColumnsTest, TheAttributeDrivenCreationsApplyTheEventAttributesWithTheContext) {
  // A point serves as the context merely because some object is needed that is not null.
  ComPtr<IUnknown> context(storage_test::As<IUnknown>(Point(0, 0).Get()));
  ComPtr<IMireloFeature> byAttributes, byPosition;
  ASSERT_EQ(edit_->CreateNodeOnLinkFromAttributes(pinRows_.Get(), nullptr, context.Get(),
                                                  BString(u"P1").Get(), byAttributes.Put()),
            S_OK);
  ASSERT_EQ(edit_->CreateNodeOnLink(pinRows_.Get(), l_.Get(), 0.5, VARIANT_TRUE,
                                    BString(u"P2").Get(), byPosition.Put()),
            S_OK);
  // The class's attributes of the event and the context go to the
  // attribute-driven creation alone.
  EXPECT_EQ(DoubleOf(byAttributes.Get())->journal,
            (std::vector<std::string>{"apply attributes context"}));
  EXPECT_EQ(DoubleOf(byPosition.Get())->journal, (std::vector<std::string>{"apply none none"}));
}

TEST_F(CreateColumnsTest, OutsideASessionTheCreationIsCommittedAtOnceInsideOneWhenItStops) {
  // `a_` was created by the fixture with no session open, so its commit is already over.
  EXPECT_EQ(Base(ElementOf(a_.Get()).As<IMireloElement>().Get())->PendingBits(), 0u);
  ComPtr<IOperationRecorder> recorder;
  ASSERT_EQ(CoCreateInstance(CLSID_OperationRecorder, nullptr, CLSCTX_INPROC_SERVER,
                             IOperationRecorder::iid, recorder.PutVoid()),
            S_OK);
  ComPtr<IMireloDiagramEdit> session = diagram.As<IMireloDiagramEdit>();
  ASSERT_EQ(session->StartEdit(recorder.Get()), S_OK);
  ComPtr<IMireloFeature> made = NewStation(u"C", 1, 1);
  ComPtr<IMireloElement> element = ElementOf(made.Get()).As<IMireloElement>();
  // Inside the session the creation waits; the bit is cleared by the stop, with no flush called
  // here.
  EXPECT_NE(Base(element.Get())->PendingBits(), 0u);
  // Looks at the last entry alone, since earlier calls may be in the journal as well.
  EXPECT_EQ(UndoJournal().calls.back(), "made create C");
  ASSERT_EQ(session->StopEdit(recorder.Get(), VARIANT_TRUE), S_OK);
  EXPECT_EQ(Base(element.Get())->PendingBits(), 0u);
}

// The link starts without ends. Asking for one creates a node named after the link, "L1" giving
// "L1_FromNode", together with its stored row.
TEST_F(CreateColumnsTest, ALinksMissingEndNodeIsMadeThroughTheFeatureSide) {
  ASSERT_EQ(Public(grid_)->AssociateSchematicElementClass(Public(stations_)), S_OK);
  // Makes the stations' class the default for nodes, and that is the class whose table the new row
  // is later found in.
  ASSERT_EQ(Public(grid_)->putref_DefaultSchematicNodeClass(Public(stations_)), S_OK);
  ComPtr<IMireloElement> link = Make(diagram.Get(), lines_, u"L1");
  ASSERT_TRUE(link);
  ComPtr<IMireloElement> node;
  ASSERT_EQ(Base(link.Get())->FindOrCreateEndNode(nullptr, VARIANT_TRUE, node.Put()), S_OK);
  ASSERT_TRUE(node);
  BString name;
  node->get_Name(name.Put());
  EXPECT_EQ(name.View(), u"L1_FromNode");
  // Its row in the stations' class, at the origin, marked as made for a link.
  ComPtr<IMireloFeature> feature;
  ASSERT_EQ(node.As<IMireloElementImpl>()->get_Feature(feature.Put()), S_OK);
  ASSERT_TRUE(feature);
  Variant status, x;
  feature->get_Value(element_row::kUpdateStatus, status.Put());
  feature->get_Value(columns::kInitialX, x.Put());
  // 1 here, where the creations asked for directly write 3 in the same column.
  EXPECT_EQ(Text(status), "1");
  EXPECT_EQ(Text(x), "0");
  ComPtr<ITable> table;
  feature->get_Table(table.Put());
  EXPECT_TRUE(IsSameObject(table.Get(), stationRows_.Get()));
}

}  // namespace
}  // namespace orvo::testing
