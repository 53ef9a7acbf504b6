/*
 * Checks the area and centroid of polygon rings against values worked out by hand. Ring builds a
 * polygon from its vertices and hands it out as IArea, the one interface these tests measure
 * through. The table covers ordinary, concave, distant and flat rings; two further tests cover a
 * ring without points and one with a NaN coordinate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry_fixtures.h"

namespace {

using namespace geometry_test;

ComPtr<IArea> Ring(const std::vector<Pt>& points) {
  return As<IArea>(MakePath(points, CLSID_Polygon).Get());
}

TEST(PolygonArea, GivesTheAreaAndCentroidOfConvexAndConcaveRings) {
  struct Case {
    const char* what;
    std::vector<Pt> ring;
    double area;
    Pt centroid;
  };
  // The area is positive for either direction of turning, and repeating the first point changes
  // nothing. The L averages the centres of its three squares: (0.5 + 1.5 + 0.5) / 3 = 5/6. The U
  // is a square of 9 less a notch of 2 centred at y = 2: (9 * 1.5 - 2 * 2) / 7 = 9.5 / 7, about
  // 1.36, which lies inside the notch. The flat ring has sides of 4, 2 and 2 with middles at 2, 3
  // and 1: (8 + 6 + 2) / 8 = 2.
  const Case cases[] = {
      {"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 4, {1, 1}},
      {"square turning clockwise", {{0, 0}, {0, 2}, {2, 2}, {2, 0}}, 4, {1, 1}},
      {"closed explicitly", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, 4, {1, 1}},
      {"triangle", {{0, 0}, {3, 0}, {0, 3}}, 4.5, {1, 1}},
      // An L of three unit squares: its centroid lies off the middle of its box.
      {"concave L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 3, {5.0 / 6, 5.0 / 6}},
      // A U whose centroid lies outside the surface.
      {"concave U",
       {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}},
       7,
       {1.5, 9.5 / 7}},
      {"far from the origin",
       {{1e8, 1e8}, {1e8 + 2, 1e8}, {1e8 + 2, 1e8 + 2}, {1e8, 1e8 + 2}},
       4,
       {1e8 + 1, 1e8 + 1}},
      {"collinear: middle of the outline", {{0, 0}, {4, 0}, {2, 0}}, 0, {2, 0}},
      {"one point", {{5, 6}}, 0, {5, 6}},
  };
  for (const Case& c : cases) {
    auto ring = Ring(c.ring);
    // No area here is negative, so -1 shows up if the getter writes nothing.
    double area = -1;
    ASSERT_EQ(ring->get_Area(&area), S_OK) << c.what;
    EXPECT_NEAR(area, c.area, 1e-9) << c.what;
    ComPtr<IPoint> centroid;
    ASSERT_EQ(ring->get_Centroid(centroid.Put()), S_OK) << c.what;
    EXPECT_TRUE(Near(CoordsOf(centroid.Get()), c.centroid, 1e-9))
        << c.what << ": " << CoordsOf(centroid.Get());
  }
}

TEST(PolygonArea, OfAnEmptyRingIsZeroWithAnEmptyCentroid) {
  auto ring = Ring({});
  double area = -1;
  ASSERT_EQ(ring->get_Area(&area), S_OK);
  EXPECT_EQ(area, 0);
  ComPtr<IPoint> centroid;
  // An empty ring still gives a centroid object, which is an empty point and not a null pointer.
  ASSERT_EQ(ring->get_Centroid(centroid.Put()), S_OK);
  VARIANT_BOOL empty = VARIANT_FALSE;
  As<IGeometry>(centroid.Get())->get_IsEmpty(&empty);
  EXPECT_EQ(empty, VARIANT_TRUE);
  EXPECT_EQ(ring->get_Centroid(nullptr), E_POINTER);
}

TEST(PolygonArea, IsNotANumberForRingsWithNotANumberCoordinates) {
  auto ring = Ring({{0, 0}, {NAN, 0}, {1, 1}});
  double area = 0;
  ASSERT_EQ(ring->get_Area(&area), S_OK);
  EXPECT_TRUE(std::isnan(area));
  ComPtr<IPoint> centroid;
  // Here the call need only succeed; the coordinates of this centroid are left unchecked.
  EXPECT_EQ(ring->get_Centroid(centroid.Put()), S_OK);
}

}  // namespace
