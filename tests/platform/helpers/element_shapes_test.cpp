// The shapes of elements: what a geometry becomes for a class's geometry type,
// the centre of a geometry, the shape of a stored row and the widening of
// extents without area.
#include "helpers/element_shapes.h"

#include <gtest/gtest.h>

#include "helpers/extents.h"
#include "interfaces/element_types.h"
#include "platform/host/geometry/geometry_fixtures.h"

namespace {

using geometry_test::As;
using geometry_test::Create;
using geometry_test::MakeAffine;
using geometry_test::MakePath;
using geometry_test::MakePoint;
using geometry_test::PointsOf;
using geometry_test::Pt;
using geometry_test::SamePoints;

// A reference of its own, so that the tests see it carried over.
ComPtr<ISpatialReference> Reference() {
  return MakeAffine(u"shapes", {2, 0, 10, 0, 2, 20});
}

// Sets the reference on the object itself and returns that object as an IGeometry; no copy is
// made.
template <class I>
ComPtr<IGeometry> WithReference(const ComPtr<I>& object, ISpatialReference* reference) {
  ComPtr<IGeometry> geometry = As<IGeometry>(object.Get());
  geometry->putref_SpatialReference(reference);
  return geometry;
}

ComPtr<IEnvelope> MakeBox(double xmin, double ymin, double xmax, double ymax) {
  auto box = Create<IEnvelope>(CLSID_Envelope);
  box->PutCoords(xmin, ymin, xmax, ymax);
  return box;
}

LONG TypeOf(IGeometry* geometry) {
  LONG type = 0;
  EXPECT_EQ(geometry->get_GeometryType(&type), S_OK);
  return type;
}

// The coordinates of a point, or the points of a polyline or polygon.
std::vector<Pt> CoordinatesOf(IGeometry* geometry) {
  // A point is tried first, because it has a single pair of coordinates and no list of points to
  // read.
  ComPtr<IPoint> point;
  if (SUCCEEDED(QueryInterfaceAs(geometry, &point))) return {geometry_test::CoordsOf(point.Get())};
  return PointsOf(geometry);
}

// The inputs: a point, a polyline of length 6 whose middle is (3, 0), a triangle
// whose centre of mass (1, 1) is not the middle of its box (1.5, 1.5), and a box.
struct Inputs {
  // Declared first because members are initialised in the order of declaration and the geometries
  // below all use it.
  ComPtr<ISpatialReference> reference = Reference();
  ComPtr<IGeometry> point = WithReference(MakePoint(3, 4), reference.Get());
  // The parts are 4 and 2 long, so halfway is 3 along the first part, at (3, 0), and not at a
  // vertex.
  ComPtr<IGeometry> polyline = WithReference(MakePath({{0, 0}, {4, 0}, {4, 2}}), reference.Get());
  // The centre of mass is the mean of the corners: ((0 + 3 + 0) / 3, (0 + 0 + 3) / 3) = (1, 1).
  ComPtr<IGeometry> polygon =
      WithReference(MakePath({{0, 0}, {3, 0}, {0, 3}}, CLSID_Polygon), reference.Get());
  ComPtr<IGeometry> box = WithReference(MakeBox(1, 2, 3, 6), reference.Get());
};

TEST(TransformGeometry, MakesTheShapeOfTheClassesGeometryType) {
  Inputs in;
  // A point becomes a polygon as a square of side 1 around it: 3 and 4, each plus and minus 0.5.
  // The corners run from the lower left by way of the lower right.
  const std::vector<Pt> container = {{2.5, 3.5}, {3.5, 3.5}, {3.5, 4.5}, {2.5, 4.5}};
  struct Case {
    const char* name;
    IGeometry* geometry;
    LONG geometryType;
    LONG madeType;
    std::vector<Pt> points;
  };
  // The unknown type keeps the kind of the geometry given. A polyline for a polygon class is not
  // closed into a ring: its middle (3, 0) gets the same unit square as a point would. A box for a
  // polygon class gives its four corners, and for a point class its middle, ((1 + 3) / 2, (2 + 6)
  // / 2) = (2, 4).
  const Case cases[] = {
      {"point, unknown type", in.point.Get(), orvoGeometryNull, kGeometryPoint, {{3, 4}}},
      {"point, point", in.point.Get(), orvoGeometryPoint, kGeometryPoint, {{3, 4}}},
      {"point, polygon", in.point.Get(), orvoGeometryPolygon, kGeometryPolygon, container},
      {"polyline, unknown type",
       in.polyline.Get(),
       orvoGeometryNull,
       kGeometryPolyline,
       {{0, 0}, {4, 0}, {4, 2}}},
      {"polyline, point", in.polyline.Get(), orvoGeometryPoint, kGeometryPoint, {{3, 0}}},
      {"polyline, polyline",
       in.polyline.Get(),
       orvoGeometryPolyline,
       kGeometryPolyline,
       {{0, 0}, {4, 0}, {4, 2}}},
      {"polyline, polygon",
       in.polyline.Get(),
       orvoGeometryPolygon,
       kGeometryPolygon,
       {{2.5, -0.5}, {3.5, -0.5}, {3.5, 0.5}, {2.5, 0.5}}},
      {"polygon, point", in.polygon.Get(), orvoGeometryPoint, kGeometryPoint, {{1, 1}}},
      {"polygon, polygon",
       in.polygon.Get(),
       orvoGeometryPolygon,
       kGeometryPolygon,
       {{0, 0}, {3, 0}, {0, 3}}},
      {"box, point", in.box.Get(), orvoGeometryPoint, kGeometryPoint, {{2, 4}}},
      {"box, polygon",
       in.box.Get(),
       orvoGeometryPolygon,
       kGeometryPolygon,
       {{1, 2}, {3, 2}, {3, 6}, {1, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both element types must give the same shape: only the class's geometry type decides.
    for (LONG elementType : {orvoSchematicNodeType, orvoSchematicDrawingType}) {
      ComPtr<IGeometry> made;
      ASSERT_EQ(TransformGeometry(c.geometry, c.geometryType, elementType, 0, made.Put()), S_OK);
      ASSERT_TRUE(made);
      // A new object is made even when the type already fits, so the caller may change the result
      // without touching the source.
      EXPECT_FALSE(IsSameObject(made.Get(), c.geometry));
      EXPECT_EQ(TypeOf(made.Get()), c.madeType);
      EXPECT_TRUE(SamePoints(CoordinatesOf(made.Get()), c.points));
      ComPtr<ISpatialReference> reference;
      made->get_SpatialReference(reference.Put());
      // The spatial reference is the same object and not an equal one: it is shared between source
      // and result.
      EXPECT_TRUE(IsSameObject(reference.Get(), in.reference.Get()));
    }
  }
}

TEST(TransformGeometry, RefusesWhatTheTypeCannotHoldAndBadArguments) {
  Inputs in;
  struct Case {
    const char* name;
    IGeometry* geometry;
    LONG geometryType;
    LONG reserved;
  };
  // A polyline class takes no point, polygon or box: no line is made up for them, though a polygon
  // class does get a square for a point. The reserved argument must be 0, and the envelope type is
  // refused even though a box is accepted as input.
  const Case cases[] = {
      {"point for a polyline class", in.point.Get(), orvoGeometryPolyline, 0},
      {"polygon for a polyline class", in.polygon.Get(), orvoGeometryPolyline, 0},
      {"box for a polyline class", in.box.Get(), orvoGeometryPolyline, 0},
      {"envelope type", in.point.Get(), kGeometryEnvelope, 0},
      {"type 2", in.point.Get(), 2, 0},
      {"negative type", in.point.Get(), -1, 0},
      {"no geometry", nullptr, orvoGeometryPoint, 0},
      {"reserved argument set", in.point.Get(), orvoGeometryPoint, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IGeometry> made;
    EXPECT_EQ(TransformGeometry(c.geometry, c.geometryType, orvoSchematicLinkType, c.reserved,
                                made.Put()),
              E_INVALIDARG);
    EXPECT_FALSE(made);
  }
  EXPECT_EQ(TransformGeometry(in.point.Get(), orvoGeometryPoint, 1, 0, nullptr), E_POINTER);
}

TEST(TransformGeometry, MakesAnEmptyGeometryOfTheTypeFromAnEmptyOne) {
  struct Case {
    CLSID given;
    LONG geometryType;
    LONG madeType;
  };
  // An empty geometry has no centre to put a point or a square at, so the result is an empty
  // geometry of the type asked for, and still S_OK.
  const Case cases[] = {
      {CLSID_Point, orvoGeometryPolygon, kGeometryPolygon},
      {CLSID_Polygon, orvoGeometryPoint, kGeometryPoint},
      {CLSID_Polyline, orvoGeometryPolygon, kGeometryPolygon},
      {CLSID_Envelope, orvoGeometryPoint, kGeometryPoint},
  };
  for (const Case& c : cases) {
    ComPtr<IGeometry> made;
    ASSERT_EQ(TransformGeometry(Create<IGeometry>(c.given).Get(), c.geometryType, 1, 0, made.Put()),
              S_OK);
    EXPECT_EQ(TypeOf(made.Get()), c.madeType);
    VARIANT_BOOL empty = VARIANT_FALSE;
    made->get_IsEmpty(&empty);
    EXPECT_EQ(empty, VARIANT_TRUE);
  }
}

TEST(TransformGeometryToPoint, GivesThePointItselfOnlyWhenNoCopyIsAsked) {
  Inputs in;
  // Only exactly VARIANT_TRUE asks for a copy.
  struct Case {
    VARIANT_BOOL copy;
    bool same;
  };
  // VARIANT_TRUE is -1, so the 1 of a C++ true does not count as it and gives the point itself. A
  // caller that then moves the result moves the original as well.
  for (const Case& c : {Case{VARIANT_TRUE, false}, Case{VARIANT_FALSE, true}, Case{1, true}}) {
    ComPtr<IPoint> point;
    ASSERT_EQ(TransformGeometryToPoint(in.point.Get(), c.copy, point.Put()), S_OK);
    EXPECT_EQ(IsSameObject(point.Get(), in.point.Get()), c.same);
    EXPECT_TRUE(SamePoints({geometry_test::CoordsOf(point.Get())}, {{3, 4}}));
  }
}

TEST(TransformGeometryToPoint, GivesTheCentreOfOtherGeometriesAsANewPoint) {
  Inputs in;
  struct Case {
    const char* name;
    IGeometry* geometry;
    Pt centre;
  };
  const Case cases[] = {
      {"polyline: halfway along it", in.polyline.Get(), {3, 0}},
      {"polygon: its centre of mass", in.polygon.Get(), {1, 1}},
      {"box: its middle", in.box.Get(), {2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag makes no difference here, as the centre of anything but a point has to be a new
    // point.
    for (VARIANT_BOOL copy : {VARIANT_TRUE, VARIANT_FALSE}) {
      ComPtr<IPoint> point;
      ASSERT_EQ(TransformGeometryToPoint(c.geometry, copy, point.Put()), S_OK);
      EXPECT_TRUE(SamePoints({geometry_test::CoordsOf(point.Get())}, {c.centre}));
      ComPtr<ISpatialReference> reference;
      As<IGeometry>(point.Get())->get_SpatialReference(reference.Put());
      EXPECT_TRUE(IsSameObject(reference.Get(), in.reference.Get()));
    }
  }
}

TEST(TransformGeometryToPoint, TheContainerOfAPointHasThatPointAsItsCentre) {
  // The square and its centre undo each other: -7.5 gives sides at -8 and -7, whose middle is -7.5
  // again. The last point checks that half a unit is not lost beside large coordinates.
  for (Pt at : {Pt{0, 0}, Pt{-7.5, 12.25}, Pt{1e6, -3e5}}) {
    ComPtr<IGeometry> container;
    ASSERT_EQ(TransformGeometry(As<IGeometry>(MakePoint(at.x, at.y).Get()).Get(),
                                orvoGeometryPolygon, orvoSchematicNodeType, 0, container.Put()),
              S_OK);
    ComPtr<IPoint> centre;
    ASSERT_EQ(TransformGeometryToPoint(container.Get(), VARIANT_FALSE, centre.Put()), S_OK);
    EXPECT_TRUE(SamePoints({geometry_test::CoordsOf(centre.Get())}, {at}));
  }
}

TEST(TransformGeometryToPoint, HasNoPointForAnEmptyGeometryAndRefusesNone) {
  for (const CLSID& clsid : {CLSID_Point, CLSID_Polyline, CLSID_Polygon, CLSID_Envelope}) {
    ComPtr<IPoint> point;
    // S_FALSE with a null pointer, even for an empty point of which a copy is asked.
    // TransformGeometry, by contrast, makes an empty point from an empty geometry, so callers here
    // must check the pointer.
    EXPECT_EQ(TransformGeometryToPoint(Create<IGeometry>(clsid).Get(), VARIANT_TRUE, point.Put()),
              S_FALSE);
    EXPECT_FALSE(point);
  }
  ComPtr<IPoint> point;
  EXPECT_EQ(TransformGeometryToPoint(nullptr, VARIANT_TRUE, point.Put()), E_INVALIDARG);
  // With both missing, the place for the result is reported and not the geometry.
  EXPECT_EQ(TransformGeometryToPoint(nullptr, VARIANT_TRUE, nullptr), E_POINTER);
}

TEST(GetValidGeometry, WritesTheClassesShapeAndNoneForNoGeometry) {
  Inputs in;
  ComPtr<IGeometry> shape;
  ASSERT_EQ(
      GetValidGeometry(in.point.Get(), orvoGeometryPolygon, orvoSchematicNodeType, shape.Put()),
      S_OK);
  EXPECT_EQ(TypeOf(shape.Get()), kGeometryPolygon);
  // An element without a class passes type 0: its own shape is written.
  ASSERT_EQ(
      GetValidGeometry(in.polyline.Get(), orvoGeometryNull, orvoSchematicNodeType, shape.Put()),
      S_OK);
  EXPECT_EQ(TypeOf(shape.Get()), kGeometryPolyline);
  EXPECT_FALSE(IsSameObject(shape.Get(), in.polyline.Get()));

  // No geometry is a valid answer here: the call succeeds and shape, which held the polyline,
  // becomes null. TransformGeometry refuses the same input with E_INVALIDARG.
  EXPECT_EQ(GetValidGeometry(nullptr, orvoGeometryPoint, orvoSchematicNodeType, shape.Put()), S_OK);
  EXPECT_FALSE(shape);
  // A geometry that the class cannot hold is still an error, so S_OK with a null shape can only
  // mean that there was none to write.
  EXPECT_EQ(
      GetValidGeometry(in.point.Get(), orvoGeometryPolyline, orvoSchematicLinkType, shape.Put()),
      E_INVALIDARG);
  EXPECT_FALSE(shape);
}

TEST(ExpandIfZeroArea, GivesASideOfNoLengthTheOthersOrTheUnitSquare) {
  struct Box {
    double xmin, ymin, xmax, ymax;
  };
  struct Case {
    const char* name;
    Box given;
    HRESULT result;
    Box widened;
  };
  // A side without length takes the length of the other side, centred where it was. The flat box
  // is 4 wide at y = 1, so it grows to 1 - 2 = -1 and 1 + 2 = 3. The upright one is 2 high at x =
  // 1 and grows to 0 and 2. With both sides at zero each becomes 1, half a unit either way.
  const Case cases[] = {
      {"a point", {2, 3, 2, 3}, S_OK, {1.5, 2.5, 2.5, 3.5}},
      {"flat", {0, 1, 4, 1}, S_OK, {0, -1, 4, 3}},
      {"upright", {1, 0, 1, 2}, S_OK, {0, 0, 2, 2}},
      {"with an area", {0, 0, 1, 3}, S_FALSE, {0, 0, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IEnvelope> box = MakeBox(c.given.xmin, c.given.ymin, c.given.xmax, c.given.ymax);
    // The extent is widened in place. S_FALSE says that it already had an area and was left alone;
    // it is no failure.
    EXPECT_EQ(ExpandIfZeroArea(box.Get()), c.result);
    Box read{};
    box->QueryCoords(&read.xmin, &read.ymin, &read.xmax, &read.ymax);
    // The two corners are passed as points so that the helper for point lists can compare them.
    EXPECT_TRUE(SamePoints({{read.xmin, read.ymin}, {read.xmax, read.ymax}},
                           {{c.widened.xmin, c.widened.ymin}, {c.widened.xmax, c.widened.ymax}}));
  }
}

TEST(ExpandIfZeroArea, LeavesAnEmptyExtentAndRefusesNone) {
  ComPtr<IEnvelope> empty = Create<IEnvelope>(CLSID_Envelope);
  // An empty extent has no position to widen around, so it is not turned into a unit square at
  // some made-up place. It gets the same S_FALSE as a box that needs no change.
  EXPECT_EQ(ExpandIfZeroArea(empty.Get()), S_FALSE);
  VARIANT_BOOL isEmpty = VARIANT_FALSE;
  empty->get_IsEmpty(&isEmpty);
  EXPECT_EQ(isEmpty, VARIANT_TRUE);
  EXPECT_EQ(ExpandIfZeroArea(nullptr), E_INVALIDARG);
}

}  // namespace
