/*
 * Tests the envelope as a box with rules of its own, and then as the bounds that other geometries
 * report. CoordsOf and IsEmpty turn calls with out parameters into values that can be compared.
 * The last two tests run tables of geometries through get_Envelope and check the result against
 * written bounds or against QueryBounds. An empty envelope has NaN for its bounds, and NaN equals
 * nothing, itself included, so empty cases need a check other than plain equality.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "geometry_fixtures.h"

namespace {

using namespace geometry_test;

using Box = std::array<double, 4>;  // xmin, ymin, xmax, ymax

// A failed query is recorded and the box is still returned, with zeros where nothing was written.
Box CoordsOf(IEnvelope* envelope) {
  Box b{};
  EXPECT_EQ(envelope->QueryCoords(&b[0], &b[1], &b[2], &b[3]), S_OK);
  return b;
}

bool IsEmpty(IGeometry* geometry) {
  VARIANT_BOOL empty = VARIANT_FALSE;
  EXPECT_EQ(geometry->get_IsEmpty(&empty), S_OK);
  return empty == VARIANT_TRUE;
}

TEST(Envelope, TakesItsFourCoordinatesInEitherOrder) {
  auto envelope = Create<IEnvelope>(CLSID_Envelope);
  EXPECT_TRUE(IsEmpty(envelope.Get()));
  // Both pairs come in reversed: x 4 and 1, y 5 and 2. They are sorted to 1..4 and 2..5, which
  // makes width and height 3.
  ASSERT_EQ(envelope->PutCoords(4, 5, 1, 2), S_OK);
  EXPECT_EQ(CoordsOf(envelope.Get()), (Box{1, 2, 4, 5}));
  double width = 0, height = 0;
  envelope->get_Width(&width);
  envelope->get_Height(&height);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 3);
  EXPECT_FALSE(IsEmpty(envelope.Get()));

  // A minimum past its maximum leaves the envelope empty.
  envelope->put_XMin(10);
  // The minimum is now 10 and the maximum still 4. Unlike PutCoords, the setter of a single side
  // does not swap them, and the width becomes NaN rather than -6.
  EXPECT_TRUE(IsEmpty(envelope.Get()));
  envelope->get_Width(&width);
  EXPECT_TRUE(std::isnan(width));
}

TEST(Envelope, MeasureRangeLeavesTheExtentAsItIs) {
  // The unit extent of a diagram template: coordinates, then both measure bounds.
  auto envelope = Create<IEnvelope>(CLSID_Envelope);
  double mmin = 0;
  envelope->get_MMin(&mmin);
  EXPECT_TRUE(std::isnan(mmin));
  envelope->PutCoords(0, 0, 1, 1);
  ASSERT_EQ(envelope->put_MMin(0.0), S_OK);
  ASSERT_EQ(envelope->put_MMax(0.0), S_OK);
  EXPECT_EQ(CoordsOf(envelope.Get()), (Box{0, 0, 1, 1}));
  // Starts at -1, while mmin still holds NaN from above, so both zeros below must come from the
  // getters.
  double mmax = -1;
  envelope->get_MMin(&mmin);
  envelope->get_MMax(&mmax);
  EXPECT_EQ(mmin, 0);
  EXPECT_EQ(mmax, 0);
}

TEST(Envelope, ExpandsBySidesOrByRatio) {
  struct Case {
    double dx, dy;
    VARIANT_BOOL asRatio;
    Box after;
  };
  // Starting from 0..4 on both axes, an offset moves each side outwards: dx 1 gives -1..5, and dx
  // -1 gives 1..3. A ratio scales the size about the centre 2: 2 makes the width 8, so -2..6, and
  // 0.5 makes the height 2, so 1..3. The offset -5 would turn the sides round (5..-1) and the
  // ratio -1 would give a negative width; both stop at 2..2.
  const Case cases[] = {
      {1, 2, VARIANT_FALSE, {-1, -2, 5, 6}}, {-1, 0, VARIANT_FALSE, {1, 0, 3, 4}},
      {-5, 0, VARIANT_FALSE, {2, 0, 2, 4}},  // a side never passes the centre
      {2, 0.5, VARIANT_TRUE, {-2, 1, 6, 3}}, {-1, 1, VARIANT_TRUE, {2, 0, 2, 4}},
  };
  for (const Case& c : cases) {
    auto envelope = Create<IEnvelope>(CLSID_Envelope);
    envelope->PutCoords(0, 0, 4, 4);
    ASSERT_EQ(envelope->Expand(c.dx, c.dy, c.asRatio), S_OK);
    EXPECT_EQ(CoordsOf(envelope.Get()), c.after) << c.dx << ", " << c.dy;
  }
  auto empty = Create<IEnvelope>(CLSID_Envelope);
  // Expanding an empty envelope succeeds and leaves it empty.
  EXPECT_EQ(empty->Expand(1, 1, VARIANT_FALSE), S_OK);
  EXPECT_TRUE(IsEmpty(empty.Get()));
}

TEST(Envelope, BoundsEachKindOfGeometry) {
  auto box = Create<IEnvelope>(CLSID_Envelope);
  box->PutCoords(-1, -2, 3, 4);
  struct Case {
    const char* what;
    ComPtr<IGeometry> geometry;
    bool empty;
    Box bounds;
  };
  // A vertex with one coordinate NaN is left out whole: in {NAN, 9} the 9 does not count, so the
  // largest y stays 5. Empty cases give no bounds, as theirs are not compared.
  const Case cases[] = {
      {"point", As<IGeometry>(MakePoint(3, 4).Get()), false, {3, 4, 3, 4}},
      {"empty point", Create<IGeometry>(CLSID_Point), true, {}},
      {"polyline", As<IGeometry>(MakePath({{0, 5}, {2, -1}, {1, 1}}).Get()), false, {0, -1, 2, 5}},
      {"polyline with a vertex not a number",
       As<IGeometry>(MakePath({{0, 5}, {NAN, 9}, {1, 1}}).Get()),
       false,
       {0, 1, 1, 5}},
      {"empty polyline", Create<IGeometry>(CLSID_Polyline), true, {}},
      {"polygon",
       As<IGeometry>(MakePath({{0, 0}, {4, 0}, {2, 3}}, CLSID_Polygon).Get()),
       false,
       {0, 0, 4, 3}},
      {"envelope", As<IGeometry>(box.Get()), false, {-1, -2, 3, 4}},
  };
  auto reference = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
  for (const Case& c : cases) {
    c.geometry->putref_SpatialReference(reference.Get());
    ComPtr<IEnvelope> envelope;
    ASSERT_EQ(c.geometry->get_Envelope(envelope.Put()), S_OK) << c.what;
    // Holds for the envelope case too: an envelope asked for its envelope gives a new object, not
    // itself.
    EXPECT_FALSE(IsSameObject(envelope.Get(), c.geometry.Get())) << c.what;
    EXPECT_EQ(IsEmpty(envelope.Get()), c.empty) << c.what;
    // The sides of an empty envelope are NaN, so comparing boxes would fail even for a correct
    // answer.
    if (!c.empty) {
      EXPECT_EQ(CoordsOf(envelope.Get()), c.bounds) << c.what;
    }
    ComPtr<ISpatialReference> held;
    envelope->get_SpatialReference(held.Put());
    // The very same reference object is expected, not an equal one, and for empty geometries as
    // well.
    EXPECT_EQ(held.Get(), reference.Get()) << c.what;
  }
}

// The bounds a geometry gives without an envelope are those its envelope has,
// NaN for an empty geometry included.
TEST(Envelope, BoundsWithoutAnEnvelopeAreThoseOfTheEnvelope) {
  auto box = Create<IEnvelope>(CLSID_Envelope);
  // Given in reversed x and y order, so the bounds to expect are -1, 2, 3, 4.
  box->PutCoords(3, 4, -1, 2);
  // An envelope given only some of its sides is empty: it has no bounds.
  auto halfSet = Create<IEnvelope>(CLSID_Envelope);
  halfSet->put_XMin(1);
  halfSet->put_YMax(6);
  const struct {
    const char* what;
    ComPtr<IUnknown> geometry;
  } cases[] = {
      {"a point", As<IUnknown>(MakePoint(2, -3).Get())},
      {"an empty point", As<IUnknown>(Create<IPoint>(CLSID_Point).Get())},
      {"a polyline", As<IUnknown>(MakePath({{0, 0}, {5, -2}, {1, 7}}).Get())},
      {"an empty polyline", As<IUnknown>(Create<IPointCollection>(CLSID_Polyline).Get())},
      {"a polygon", As<IUnknown>(MakePath({{0, 0}, {4, 0}, {4, 3}}, CLSID_Polygon).Get())},
      {"an envelope", As<IUnknown>(box.Get())},
      {"an empty envelope", As<IUnknown>(Create<IEnvelope>(CLSID_Envelope).Get())},
      {"an envelope given only some sides", As<IUnknown>(halfSet.Get())},
  };
  // Equality is exact, with no tolerance, and a NaN on both sides counts as a match, which ==
  // alone would deny.
  const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<IEnvelope> envelope;
    ASSERT_EQ(As<IGeometry>(c.geometry.Get())->get_Envelope(envelope.Put()), S_OK);
    const Box expected = CoordsOf(envelope.Get());
    // Starts as zeros, so for an empty geometry QueryBounds must write the NaN itself to match.
    Box bounds{};
    ASSERT_EQ(As<IGeometryBounds>(c.geometry.Get())
                  ->QueryBounds(&bounds[0], &bounds[1], &bounds[2], &bounds[3]),
              S_OK);
    for (size_t i = 0; i < bounds.size(); ++i) EXPECT_TRUE(same(bounds[i], expected[i])) << i;
  }
}

}  // namespace
