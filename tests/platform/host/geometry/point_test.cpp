/*
 * Tests the point's rule of emptiness, then moves and rotates points, polylines and polygons
 * through one shared table. Shape builds the kind under test and CoordinatesOf reads it back as a
 * list, so the table need not know that a point has a single coordinate pair. Each case starts
 * from a new shape, and no result carries over to the next. Angles are in radians and turn
 * counter-clockwise when positive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry_fixtures.h"

namespace {

using namespace geometry_test;

TEST(Point, StartsEmptyWithNotANumberCoordinates) {
  auto point = Create<IPoint>(CLSID_Point);
  // Starts at 0 so that the NaN checked below must come from the getters.
  double x = 0, y = 0;
  ASSERT_EQ(point->get_X(&x), S_OK);
  ASSERT_EQ(point->get_Y(&y), S_OK);
  EXPECT_TRUE(std::isnan(x));
  EXPECT_TRUE(std::isnan(y));
  VARIANT_BOOL empty = VARIANT_FALSE;
  ASSERT_EQ(As<IGeometry>(point.Get())->get_IsEmpty(&empty), S_OK);
  EXPECT_EQ(empty, VARIANT_TRUE);

  // One coordinate is not enough.
  point->put_X(3);
  As<IGeometry>(point.Get())->get_IsEmpty(&empty);
  EXPECT_EQ(empty, VARIANT_TRUE);
  point->put_Y(4);
  As<IGeometry>(point.Get())->get_IsEmpty(&empty);
  EXPECT_EQ(empty, VARIANT_FALSE);
  EXPECT_TRUE(Near(CoordsOf(point.Get()), {3, 4}));
  // One null out is enough for a refusal, even though the other is valid.
  EXPECT_EQ(point->QueryCoords(&x, nullptr), E_POINTER);
}

// Each geometry kind that answers ITransform2D, built through the given points.
ComPtr<IUnknown> Shape(const CLSID& clsid, const std::vector<Pt>& points) {
  // A point takes the first pair and ignores the rest, so the list must not be empty for that
  // class.
  if (clsid == CLSID_Point) return ComPtr<IUnknown>(MakePoint(points[0].x, points[0].y).Get());
  return ComPtr<IUnknown>(MakePath(points, clsid).Get());
}

std::vector<Pt> CoordinatesOf(const CLSID& clsid, IUnknown* shape) {
  if (clsid == CLSID_Point) return {CoordsOf(As<IPoint>(shape).Get())};
  return PointsOf(shape);
}

TEST(Transform2D, MovesAndRotatesEveryKind) {
  constexpr double kQuarter = std::numbers::pi / 2;
  struct Case {
    const char* what;
    double dx, dy;  // used when angle is NaN
    double angle;
    Pt origin;
    std::vector<Pt> before, after;
  };
  // A quarter turn about the origin takes (x, y) to (-y, x): (2, 1) becomes (-1, 2). A half turn
  // about (1, 1) takes (1, 3), two above the centre, to (1, -1), two below it. Near 1e9
  // neighbouring doubles lie about 1.2e-7 apart, so the tolerance of 1e-9 demands the exact result
  // in the last case.
  const Case cases[] = {
      {"move", 2, -3, NAN, {}, {{1, 1}, {4, 5}}, {{3, -2}, {6, 2}}},
      {"quarter turn about the origin",
       0,
       0,
       kQuarter,
       {0, 0},
       {{1, 0}, {2, 1}},
       {{0, 1}, {-1, 2}}},
      {"half turn about a point",
       0,
       0,
       std::numbers::pi,
       {1, 1},
       {{2, 1}, {1, 3}},
       {{0, 1}, {1, -1}}},
      {"clockwise", 0, 0, -kQuarter, {0, 0}, {{0, 1}, {1, 1}}, {{1, 0}, {1, -1}}},
      {"far from the origin",
       0,
       0,
       kQuarter,
       {1e9, 1e9},
       {{1e9 + 1, 1e9}, {1e9, 1e9}},
       {{1e9, 1e9 + 1}, {1e9, 1e9}}},
  };
  for (const CLSID* clsid : {&CLSID_Point, &CLSID_Polyline, &CLSID_Polygon}) {
    for (const Case& c : cases) {
      // Cuts both lists to the first pair for a point, which can hold no more.
      const size_t count = *clsid == CLSID_Point ? 1 : c.before.size();
      const std::vector<Pt> before(c.before.begin(), c.before.begin() + count);
      const std::vector<Pt> after(c.after.begin(), c.after.begin() + count);
      auto shape = Shape(*clsid, before);
      auto transform = As<ITransform2D>(shape.Get());
      // A NaN angle marks a case that moves; the others rotate about their origin.
      if (std::isnan(c.angle)) {
        ASSERT_EQ(transform->Move(c.dx, c.dy), S_OK);
      } else {
        ASSERT_EQ(transform->Rotate(MakePoint(c.origin.x, c.origin.y).Get(), c.angle), S_OK);
      }
      EXPECT_TRUE(SamePoints(CoordinatesOf(*clsid, shape.Get()), after, 1e-9)) << c.what;
    }
    // A null centre is refused by each of the three kinds.
    EXPECT_EQ(As<ITransform2D>(Shape(*clsid, {{0, 0}}).Get())->Rotate(nullptr, 1), E_POINTER);
  }
}

}  // namespace
