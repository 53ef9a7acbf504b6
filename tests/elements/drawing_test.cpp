// Drawings: their start from attributes, their moves by point and by centroid,
// their bounding boxes by geometry type, their rotation's change protocol, and
// their refusals once removed.
#include "com/com_object.h"
#include "element_kinds_fixture.h"
#include "elements/mirelo_drawing.h"
#include "elements/kind_values.h"
#include "elements/point_parts.h"
#include "framework/create_instance.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

// An object with no interface beyond IUnknown, enough to stand for a display or a drawing context
// where the tests need distinct identities.
class Token final : public com::Object<Token, IUnknown> {};

ComPtr<IUnknown> NewToken() {
  ComPtr<Token> made;
  com::MakeObject(&made);
  return ComPtr<IUnknown>(static_cast<IUnknown*>(made.Get()));
}

// Adds an element class of type 3 to the diagram of the base fixture. Drawing makes elements
// through that class, while DrawingWith calls the factory and the initialisation itself so that a
// test can pass attributes.
class DrawingTest : public ElementKindsTest {
 protected:
  void SetUp() override {
    ElementKindsTest::SetUp();
    drawings_ = NewElementClass(u"Drawings", 3);
  }

  ComPtr<IMireloElement> Drawing(std::u16string_view name) { return Make(drawings_, name); }
  // A new drawing made with attributes, as a load makes it.
  ComPtr<IMireloElement> DrawingWith(std::u16string_view name,
                                     IEnumSchematicAttribute* attributes) {
    MireloElementObject* made = nullptr;
    EXPECT_EQ(LibraryElementFactory().newElement(3, &made), S_OK);
    ComPtr<IMireloElement> element;
    // Attach takes over the reference that newElement handed out, without adding another. It comes
    // before the initialisation so that the element is released even when that fails.
    element.Attach(made->AsElement());
    EXPECT_EQ(made->InitializeWithAttributes(BString(name).Get(), net_.Get(), drawings_,
                                             attributes),
              S_OK);
    return element;
  }
  static ComPtr<IMireloFeatureDrawingGeometry> GeometryOf(IMireloElement* drawing) {
    return ComPtr<IMireloElement>(drawing).As<IMireloFeatureDrawingGeometry>();
  }
  static std::pair<double, double> CentroidOf(IMireloElement* drawing) {
    ComPtr<IGeometry> shape;
    ComPtr<IMireloElement>(drawing).As<IMireloElementImpl>()->get_Geometry(nullptr, shape.Put());
    ComPtr<IPoint> centroid;
    // A shape without an area leaves the centroid null, and CoordsOf then answers (-1, -1). Tests
    // that expect a real centroid should therefore place it elsewhere.
    if (ComPtr<IArea> area = shape.As<IArea>()) area->get_Centroid(centroid.Put());
    return CoordsOf(centroid.Get());
  }
  // A polygon of the given corners.
  static ComPtr<IGeometry> Polygon(std::initializer_list<std::pair<double, double>> corners,
                                   const CLSID& clsid = CLSID_Polygon) {
    // The corners are appended in the order given and the first is not repeated at the end.
    // Passing CLSID_Polyline builds a shape without an area from the same kind of list.
    ComPtr<IPointCollection> points;
    EXPECT_EQ(QvCreateInstance(clsid, &points), S_OK);
    for (const auto& [x, y] : corners) {
      ComPtr<IPoint> point = NewPoint(x, y);
      points->AddPoint(point.Get(), kPointCollectionEnd);
    }
    return points.As<IGeometry>();
  }

  SchematicElementClass* drawings_ = nullptr;
};

TEST_F(DrawingTest, StandsWhereItsAttributesPutItAndKeepsFlagNamesAsOrdinaryValues) {
  // The Y position is given as text to show that it is converted: it comes back as the number -2
  // in the centroid and in the row below.
  ComPtr<IMireloElement> drawing = DrawingWith(
      u"D1", AttributeList({MakeValueAttribute(u"InitialXPosition", Variant(3.0)),
                            MakeValueAttribute(u"InitialYPosition", Variant(u"-2")),
                            MakeValueAttribute(u"InitialRotation", Variant(15.0)),
                            MakeValueAttribute(u"RootFlag", Variant(true))})
                 .Get());
  EXPECT_TRUE(IsRegistered(3, u"D1"));
  EXPECT_TRUE(drawing.As<IMireloDrawing>());
  EXPECT_FALSE(drawing.As<IMireloNodeImpl>());
  // A drawing class is a polygon class: the shape is the container around the point.
  EXPECT_EQ(CentroidOf(drawing.Get()), std::make_pair(3.0, -2.0));
  double rotation = 0;
  drawing.As<IMireloFeatureRotation>()->get_Rotation(&rotation);
  EXPECT_EQ(rotation, 15.0);
  Variant root;
  ASSERT_EQ(drawing->GetAttributeValue(BString(u"RootFlag").Get(), root.Put()), S_OK);
  EXPECT_EQ(root.Type(), VT_BOOL);
  EXPECT_EQ(root.Get().boolVal, VARIANT_TRUE);
  // Attributes given at the start leave nothing pending, yet they do count as changes, so the two
  // sets of bits differ here.
  EXPECT_EQ(Base(drawing.Get())->PendingBits(), 0u);
  EXPECT_EQ(Base(drawing.Get())->ChangeBits(),
            changed::kPosition | changed::kRotation | changed::kAttributeFields);
  Held<RecordingFeature> feature = MakeRecordingFeature();
  // RootFlag is readable as an attribute but has no entry in the row written, since it means
  // nothing special to a drawing.
  EXPECT_EQ(drawing.As<IMireloElementImpl>()->FillFeatureRow(feature.Get()), S_OK);
  EXPECT_EQ(feature->journal, (std::vector<std::string>{"shape", "17=R8 15", "15=R8 3",
                                                        "16=R8 -2", "3=BSTR D1"}));
}

TEST_F(DrawingTest, AnAppliedPositionReachesTheRowAtTheCommitAndLeavesTheShape) {
  ComPtr<IMireloElement> drawing = Drawing(u"D1");
  ASSERT_EQ(drawing.As<IMireloDrawingImpl>()->TransformGeometry(
                NewPoint(1, 1).As<IGeometry>().Get(), 0),
            S_OK);
  Held<RecordingFeature> feature = MakeRecordingFeature();
  ASSERT_EQ(drawing.As<IMireloElementImpl>()->putref_Feature(feature.Get()), S_OK);
  // Only X is given, so the position becomes (5, 0) while the shape stays at (1, 1). The row
  // written at the flush takes Y as 0 and not as the shape's 1.
  ASSERT_EQ(drawing.As<IMireloElementImpl>()->ApplyAttribute(
                AttributeList({MakeValueAttribute(u"InitialXPosition", Variant(5.0))}).Get(),
                nullptr),
            S_OK);
  EXPECT_EQ(CentroidOf(drawing.Get()), std::make_pair(1.0, 1.0));
  EXPECT_EQ(Base(drawing.Get())->PendingBits(), pending::kPosition);
  // Drops whatever was recorded while the feature was attached and the attribute applied, so that
  // the journal holds just the writes of the flush.
  feature->journal.clear();
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(Base(drawing.Get())->PendingBits(), 0u);
  EXPECT_EQ(feature->journal, (std::vector<std::string>{"15=R8 5", "16=R8 0", "store"}));
}

TEST_F(DrawingTest, TheRotationCommitClearsItsPendingBitSoTheNextChangeIsAnnounced) {
  ComPtr<IMireloElement> drawing = Drawing(u"D1");
  ComPtr<IMireloFeatureRotation> rotation = drawing.As<IMireloFeatureRotation>();
  // Two turns are needed: a pending bit left over from the first would hide whether the second was
  // announced.
  for (const double turn : {30.0, 40.0}) {
    ASSERT_EQ(rotation->put_Rotation(turn), S_OK);
    EXPECT_EQ(Base(drawing.Get())->PendingBits(), pending::kRotation) << turn;
    ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
    EXPECT_EQ(Base(drawing.Get())->PendingBits(), 0u) << turn;
    // The flush clears the pending bit only; the change bit outlasts it.
    EXPECT_TRUE(Base(drawing.Get())->ChangeBits() & changed::kRotation);
  }
}

TEST_F(DrawingTest, MoveToPutsAPointOrTheCentroidOfAnAreaOnThePosition) {
  ComPtr<IMireloElement> drawing = Drawing(u"D1");
  ComPtr<IMireloElementImpl> impl = drawing.As<IMireloElementImpl>();
  // A triangle whose centroid (2, 1) is not the centre of its box (3, 1.5).
  ASSERT_EQ(impl->SetGeometry(Polygon({{0, 0}, {6, 0}, {0, 3}}).Get()), S_OK);
  // The move is by (8, 19), from the centroid (2, 1) to (10, 20). Had the centre of the box been
  // put there instead, the shift would be (7, 18.5) and the centroid would end at (9, 19.5).
  ASSERT_EQ(GeometryOf(drawing.Get())->MoveTo(10, 20), S_OK);
  EXPECT_EQ(CentroidOf(drawing.Get()), std::make_pair(10.0, 20.0));
  ASSERT_EQ(impl->SetGeometry(NewPoint(0, 0).As<IGeometry>().Get()), S_OK);
  ASSERT_EQ(GeometryOf(drawing.Get())->MoveTo(-1, 4), S_OK);
  // A point has no area, so CentroidOf could not tell where it went; the drawing's own coordinates
  // are read instead.
  double x = 0, y = 0;
  ASSERT_EQ(GeometryOf(drawing.Get())->QueryCoords(&x, &y), S_OK);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(-1.0, 4.0));
}

TEST_F(DrawingTest, AMoveItCannotMakeIsRefusedBeforeAnythingIsAnnounced) {
  struct MoveCase {
    const char* what;
    ComPtr<IGeometry> shape;
  };
  // Both shapes are accepted by SetGeometry, and it is the move that refuses them: neither offers
  // a point or a centroid to put on the position.
  const MoveCase cases[] = {
      {"no shape", nullptr},
      {"a shape without an area", Polygon({{0, 0}, {4, 4}}, CLSID_Polyline)},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<IMireloElement> drawing = Drawing(u"D1");
    ASSERT_EQ(drawing.As<IMireloElementImpl>()->SetGeometry(c.shape.Get()), S_OK);
    EXPECT_EQ(GeometryOf(drawing.Get())->MoveTo(1, 1), E_FAIL);
    EXPECT_EQ(Base(drawing.Get())->PendingBits(), 0u);
    // Each case makes a drawing named D1, so this one leaves the diagram before the next is made.
    ASSERT_EQ(drawing.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
  }
}

TEST_F(DrawingTest, ATransformationThatGivesNoShapeKeepsTheDrawingsShape) {
  ComPtr<IMireloElement> drawing = Drawing(u"D1");
  ComPtr<IMireloDrawingImpl> impl = drawing.As<IMireloDrawingImpl>();
  // Gives the drawing a shape at (7, 8) first. If the failed call below dropped that shape, the
  // centroid would read (-1, -1).
  ASSERT_EQ(impl->TransformGeometry(NewPoint(7, 8).As<IGeometry>().Get(), 0),
            S_OK);
  EXPECT_TRUE(FAILED(impl->TransformGeometry(nullptr, 45)));
  EXPECT_EQ(CentroidOf(drawing.Get()), std::make_pair(7.0, 8.0));
}

TEST_F(DrawingTest, APolygonDrawingIsBoxedByItsShapeWhateverItsCellSays) {
  // A drawing class is a polygon class; only a class of another type (which
  // the classes refuse for drawings) would box it by its cell.
  ComPtr<IMireloDiagramSymbologyImpl> symbology = diagram_.As<IMireloDiagramSymbologyImpl>();
  ComPtr<IUnknown> context = NewToken();
  ComPtr<IUnknown> display = NewToken();
  // The context is registered before a cell is added to it, and the same context is later passed
  // to QueryBoundingBox.
  ASSERT_EQ(symbology->RegisterContext(display.Get(), context.Get(), VARIANT_FALSE), S_OK);
  EXPECT_EQ(Public(drawings_)->put_GeometryType(1), E_FAIL);
  ComPtr<IMireloElement> drawing = Drawing(u"D1");
  ASSERT_EQ(drawing.As<IMireloDrawingImpl>()->TransformGeometry(
                NewPoint(10, 20).As<IGeometry>().Get(), 0),
            S_OK);
  ULONG cell = 0;
  ASSERT_EQ(symbology->AddCell(context.Get(), drawing.Get(), 0.0, &cell), S_OK);
  // The bounds are deliberately uneven and far larger than the shape. Taken as offsets from the
  // point (10, 20), they would give a box from (8, 19) to (13, 24), which cannot be mistaken for
  // the one expected.
  ASSERT_EQ(symbology->SetCellBounds(context.Get(), cell, -2, -1, 3, 4), S_OK);
  // Ties the cell to the drawing under this context's key, so the cell is there to be found and
  // the shape still decides the box.
  ASSERT_EQ(drawing.As<IMireloElementSymbologyImpl>()->SetSymbol(
                point_parts::CellKeyOf(context.Get()), cell),
            S_OK);
  double box[4] = {0, 0, 0, 0};
  ASSERT_EQ(GeometryOf(drawing.Get())->QueryBoundingBox(context.Get(), &box[0], &box[1], &box[2],
                                                         &box[3]),
            S_OK);
  // The container the helper library draws around the point.
  EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{9.5, 19.5, 10.5, 20.5}));
}

TEST_F(DrawingTest, ARemovedDrawingRefusesAsADrawingAndComesBackOnlyWithItsDiagram) {
  ComPtr<IMireloElement> drawing = Drawing(u"D1");
  // CreateFeature brings back a removed drawing, so it is refused while the drawing still stands
  // in the diagram.
  EXPECT_EQ(drawing.As<IMireloElementImpl>()->CreateFeature(1, nullptr), E_FAIL);  // not removed
  ASSERT_EQ(drawing.As<IMireloElementImpl>()->Remove(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(IsRegistered(3, u"D1"));
  EXPECT_EQ(drawing->Remove(), SCH_E_OBJECT_DELETED);
  // The refusal is reported under the drawing interface and not under the general element one,
  // although Remove was called through the latter.
  EXPECT_EQ(reporter_.Reports().back().failing, IMireloDrawing::iid);
  ComPtr<IPoint> point;
  EXPECT_EQ(GeometryOf(drawing.Get())->get_Point(point.Put()), SCH_E_OBJECT_DELETED);
  // Brought back while it has its diagram, but with no record to make (this
  // fixture's diagram has no feature class): it leaves the table again.
  EXPECT_TRUE(FAILED(drawing.As<IMireloElementImpl>()->CreateFeature(1, nullptr)));
  EXPECT_FALSE(IsRegistered(3, u"D1"));
  EXPECT_TRUE(Base(drawing.Get())->IsDeleted());
  // A quiet removal that lets go of the class leaves a drawing without a
  // diagram to come back to.
  ComPtr<IMireloElement> other = Drawing(u"D2");
  ASSERT_EQ(other.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
  // The same call as for D1 fails here for another reason: there is no diagram left to return to,
  // so the drawing stays deleted and unregistered.
  EXPECT_EQ(other.As<IMireloElementImpl>()->CreateFeature(1, nullptr), E_FAIL);
  EXPECT_TRUE(Base(other.Get())->IsDeleted());
  EXPECT_FALSE(IsRegistered(3, u"D2"));
}

}  // namespace
}  // namespace orvo::testing
