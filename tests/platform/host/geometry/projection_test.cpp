/*
 * Projects a point, a path, a polygon and an envelope between spatial references, then checks both
 * the coordinates and the reference held. The six numbers a to f of an affine reference take (x,
 * y) to (ax + by + c, dx + ey + f) in a common frame, so projecting applies the source's transform
 * and then the inverse of the target's. CoordinatesOf turns each kind of geometry into a list of
 * points, which lets one comparison serve them all. Project works in place, so coordinates are
 * read before it is called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry_fixtures.h"

namespace {

using namespace geometry_test;

// Coordinates of any kind of geometry, an envelope by its lower-left and upper-right corners.
std::vector<Pt> CoordinatesOf(IGeometry* geometry) {
  // The kind is found by asking for interfaces: one that the object lacks comes back as null.
  // Paths and polygons fall through to the list of their points.
  if (auto point = ComPtr<IGeometry>(geometry).As<IPoint>()) return {CoordsOf(point.Get())};
  if (auto envelope = ComPtr<IGeometry>(geometry).As<IEnvelope>()) {
    Pt low{}, high{};
    envelope->QueryCoords(&low.x, &low.y, &high.x, &high.y);
    return {low, high};
  }
  return PointsOf(geometry);
}

// Builds new objects at each call, since the tests project them in place. The coordinates mix
// signs and sizes, from -3 to 4e6, so rounding is tried at both ends.
std::vector<ComPtr<IGeometry>> OneOfEachKind() {
  auto envelope = Create<IEnvelope>(CLSID_Envelope);
  envelope->PutCoords(-3e5, 2e5, 1e6, 4e6);
  return {As<IGeometry>(MakePoint(1e6, -2e6).Get()),
          As<IGeometry>(MakePath({{1e6, -2e6}, {1.5e6, 7e5}, {-3, 4}}).Get()),
          As<IGeometry>(MakePath({{0, 0}, {5e5, 0}, {0, 5e5}}, CLSID_Polygon).Get()),
          As<IGeometry>(envelope.Get())};
}

bool NearRelative(const std::vector<Pt>& a, const std::vector<Pt>& b, double relative) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    for (auto [u, v] : {std::pair{a[i].x, b[i].x}, std::pair{a[i].y, b[i].y}}) {
      // The error allowed grows with the larger of the two values but is never scaled below 1, so
      // numbers near 0 are held to an absolute bound. At 1e-9, values near 1e6 may differ by
      // 0.001.
      if (std::abs(u - v) > relative * std::max({std::abs(u), std::abs(v), 1.0})) return false;
    }
  }
  return true;
}

TEST(Project, ConvertsCoordinatesAndBackWithinRoundingError) {
  struct Case {
    const char* what;
    std::vector<double> a, b;
    bool envelopes;  // an envelope turned or sheared grows: it cannot come back
  };
  const Case cases[] = {
      {"scales and offsets", {0.5, 0, 100, 0, 1.5, -50}, {-3, 0, 7, 0, 0.25, 1e5}, true},
      {"turns and shears", {0.5, 0.2, 100, -0.3, 1.5, -50}, {3, -1, 7, 2, 0.25, 1e5}, false},
  };
  for (const Case& c : cases) {
    auto a = MakeAffine(u"a", c.a);
    auto b = MakeAffine(u"b", c.b);
    for (const auto& geometry : OneOfEachKind()) {
      if (!c.envelopes && geometry.As<IEnvelope>()) continue;
      geometry->putref_SpatialReference(a.Get());
      const auto before = CoordinatesOf(geometry.Get());
      ASSERT_EQ(geometry->Project(b.Get()), S_OK);
      ComPtr<ISpatialReference> held;
      geometry->get_SpatialReference(held.Put());
      EXPECT_EQ(held.Get(), b.Get());
      // Guards the round trip: if Project left the coordinates alone, the comparison with the
      // start below would pass for nothing.
      EXPECT_FALSE(NearRelative(CoordinatesOf(geometry.Get()), before, 1e-3)) << c.what;
      ASSERT_EQ(geometry->Project(a.Get()), S_OK);
      EXPECT_TRUE(NearRelative(CoordinatesOf(geometry.Get()), before, 1e-9)) << c.what;
    }
  }
}

TEST(Project, MapsThroughTheCommonFrame) {
  // Both references map to the same common frame: a point (1, 1) in `a` lies at
  // (1, 1) there, which is (-4.5, 2.5) in `b`.
  auto a = MakeAffine(u"a", {1, 0, 0, 0, 1, 0});
  // The inverse of b is (1 - 10) / 2 = -4.5 for x and (1 + 4) / 2 = 2.5 for y.
  auto b = MakeAffine(u"b", {2, 0, 10, 0, 2, -4});
  auto point = MakePoint(1, 1);
  As<IGeometry>(point.Get())->putref_SpatialReference(a.Get());
  ASSERT_EQ(As<IGeometry>(point.Get())->Project(b.Get()), S_OK);
  EXPECT_TRUE(Near(CoordsOf(point.Get()), {-4.5, 2.5}));
}

TEST(Project, KeepsCoordinatesWithoutTwoKnownDifferentReferences) {
  auto a = MakeAffine(u"a", {2, 0, 1, 0, 2, 1});
  auto sameAsA = MakeAffine(u"a", {2, 0, 1, 0, 2, 1});
  auto unknown = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
  auto degrees = MakeGeographic();
  // Has the geographic system's name and a transform that changes nothing, so neither of these may
  // make it pass for a system in degrees.
  auto identity = MakeAffine(u"WGS 1984", {1, 0, 0, 0, 1, 0});
  struct Case {
    const char* what;
    ComPtr<ISpatialReference> from, to;
  };
  const Case cases[] = {
      {"no reference", nullptr, a},
      {"to no reference", a, nullptr},
      {"from the unknown system", unknown, a},
      {"to the unknown system", a, unknown},
      {"to the same reference", a, a},
      {"to an equal reference", a, sameAsA},
      // The geographic system is one system: between two of it, nothing moves.
      {"geographic to the same reference", degrees, degrees},
      {"geographic to another geographic reference", degrees, MakeGeographic()},
      {"no reference to geographic", nullptr, degrees},
      {"geographic to no reference", degrees, nullptr},
      {"unknown to geographic", unknown, degrees},
      {"geographic to unknown", degrees, unknown},
      // No transformation joins degrees to a planar frame, whatever its transform.
      {"geographic to affine", degrees, a},
      {"affine to geographic", a, degrees},
      {"geographic to an identity affine", degrees, identity},
      {"an identity affine to geographic", identity, degrees},
  };
  for (const Case& c : cases) {
    for (const auto& geometry : OneOfEachKind()) {
      geometry->putref_SpatialReference(c.from.Get());
      const auto before = CoordinatesOf(geometry.Get());
      ASSERT_EQ(geometry->Project(c.to.Get()), S_OK) << c.what;
      // The tolerance is 0: the coordinates must be left untouched, not carried through a
      // transform and back.
      EXPECT_TRUE(SamePoints(CoordinatesOf(geometry.Get()), before, 0)) << c.what;
      ComPtr<ISpatialReference> held;
      geometry->get_SpatialReference(held.Put());
      // The reference is replaced even though nothing moved, and a null target leaves the geometry
      // without one.
      EXPECT_EQ(held.Get(), c.to.Get()) << c.what;
    }
  }
}

TEST(Project, BoundsTheTurnedCornersOfAnEnvelope) {
  // `b` is `a` turned a quarter and mirrored: corners must be bounded again.
  auto a = MakeAffine(u"a", {1, 0, 0, 0, 1, 0});
  struct Case {
    std::vector<double> b;
    Pt low, high;
  };
  // In the first row the common frame has X = -y and Y = x, so corner (1,2) becomes (2,-1) and
  // (3,4) becomes (4,-3). The lower corner now has the larger y, and the lows and highs must be
  // sorted out again to (2,-3) and (4,-1).
  const Case cases[] = {
      {{0, -1, 0, 1, 0, 0}, {2, -3}, {4, -1}},  // common = turn(b): b = turn back
      {{-1, 0, 0, 0, 1, 0}, {-3, 2}, {-1, 4}},  // mirrored in x
  };
  for (const Case& c : cases) {
    auto envelope = Create<IEnvelope>(CLSID_Envelope);
    envelope->PutCoords(1, 2, 3, 4);
    envelope->putref_SpatialReference(a.Get());
    ASSERT_EQ(envelope->Project(MakeAffine(u"b", c.b).Get()), S_OK);
    EXPECT_TRUE(SamePoints(CoordinatesOf(envelope.Get()), {c.low, c.high}, 1e-12));
  }
}

}  // namespace
