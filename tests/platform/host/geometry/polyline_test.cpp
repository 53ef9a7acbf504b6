/*
 * Drives path geometry through its COM interfaces and compares lengths, cut pieces, points at
 * measures and edited point lists with values worked out by hand. Tests build a path with MakePath
 * or Curve, call it, and read the outcome back through PointsOf and CoordsOf. The measure tests
 * depend on call order: awareness on, SetMeasuresAsDistance, edits if there are some, then
 * GetPointsAtMeasure. An edit of the points turns measures computed from the length into values
 * held per point, so several tests run both states.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "failing_new.h"
#include "geometry_fixtures.h"

namespace {

using namespace geometry_test;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Three sides of a square: (0,0) to (10,0) to (10,10) to (0,10), 30 long.
const std::vector<Pt> kHook = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// The returned interface holds the path's only remaining reference: the temporary from MakePath
// lets go of its own at the end of the statement.
ComPtr<ICurve> Curve(const std::vector<Pt>& points) {
  return As<ICurve>(MakePath(points).Get());
}

// Lengths are compared exactly, which works because the finite segments come out as whole numbers:
// (1,1) to (4,5) spans 3 and 4 and so is 5 long.
TEST(PolylineLength, SumsTheSegments) {
  struct Case {
    std::vector<Pt> points;
    double length;
  };
  const Case cases[] = {
      {{}, 0},
      {{{2, 2}}, 0},
      {{{0, 0}, {3, 4}}, 5},
      {kHook, 30},
      {{{1, 1}, {1, 1}, {4, 5}}, 5},  // a segment of length 0
      {{{0, 0}, {kInf, 0}}, kInf},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that a getter that succeeds without writing its result fails even in the
    // rows that expect 0.
    double length = -1;
    ASSERT_EQ(Curve(c.points)->get_Length(&length), S_OK);
    EXPECT_EQ(length, c.length) << c.points.size() << " points";
  }
  // NaN is unequal to everything, itself included, so this case cannot be a row of the table
  // above, where EXPECT_EQ compares the length.
  double length = 0;
  Curve({{0, 0}, {NAN, 1}})->get_Length(&length);
  EXPECT_TRUE(std::isnan(length));
}

// The two ends are put in order and held within the path, whose length is 30. An end that is not a
// number counts as 0, so 5 to NaN is the piece from 0 to 5, the same as 5 to -3.
TEST(PolylineSubcurve, CutsThePieceBetweenTwoDistances) {
  struct Case {
    const char* what;
    double from, to;
    VARIANT_BOOL asRatio;
    std::vector<Pt> piece;
  };
  // Distances 0, 10, 20 and 30 fall on the hook's points. The piece from 5 to 25 therefore starts
  // halfway along the first side, keeps both corners and ends halfway along the third, at (5,10).
  // As ratios, 0.25 is distance 7.5 and 0.5 is distance 15, at (10,5). VARIANT_TRUE is -1, so a
  // flag of 1 leaves 0.25 and 0.5 as distances.
  const Case cases[] = {
      {"inside a segment", 2, 5, VARIANT_FALSE, {{2, 0}, {5, 0}}},
      {"across vertices", 5, 25, VARIANT_FALSE, {{5, 0}, {10, 0}, {10, 10}, {5, 10}}},
      {"reversed ends", 25, 5, VARIANT_FALSE, {{5, 0}, {10, 0}, {10, 10}, {5, 10}}},
      {"the exact ends", 0, 30, VARIANT_FALSE, kHook},
      {"from vertex to vertex", 10, 20, VARIANT_FALSE, {{10, 0}, {10, 10}}},
      {"equal ends", 12, 12, VARIANT_FALSE, {{10, 2}, {10, 2}}},
      {"beyond both ends", -5, 40, VARIANT_FALSE, kHook},
      {"past the end", 35, 50, VARIANT_FALSE, {{0, 10}, {0, 10}}},
      {"before the start", -3, -1, VARIANT_FALSE, {{0, 0}, {0, 0}}},
      {"not a number", NAN, 5, VARIANT_FALSE, {{0, 0}, {5, 0}}},
      {"not a number at the end", 5, NAN, VARIANT_FALSE, {{0, 0}, {5, 0}}},
      {"a negative end after the other", 5, -3, VARIANT_FALSE, {{0, 0}, {5, 0}}},
      {"not a number as a ratio", 0.25, NAN, VARIANT_TRUE, {{0, 0}, {7.5, 0}}},
      {"as ratios", 0.25, 0.5, VARIANT_TRUE, {{7.5, 0}, {10, 0}, {10, 5}}},
      {"ratios out of range", -1, 2, VARIANT_TRUE, kHook},
      {"only VARIANT_TRUE means ratios", 0.25, 0.5, 1, {{0.25, 0}, {0.5, 0}}},
  };
  // One curve serves all the rows, so a GetSubcurve that changed its source would spoil the rows
  // after it.
  auto curve = Curve(kHook);
  for (const Case& c : cases) {
    ComPtr<ICurve> piece;
    ASSERT_EQ(curve->GetSubcurve(c.from, c.to, c.asRatio, piece.Put()), S_OK) << c.what;
    EXPECT_TRUE(SamePoints(PointsOf(piece.Get()), c.piece)) << c.what;
  }
}

// With a length of 0 every distance and ratio lands on the same place, yet the piece still has two
// points, even when the path has one. An empty path has no place to give, and its piece is empty
// with S_OK, not an error.
TEST(PolylineSubcurve, OfADegeneratePathIsTwoPointsAtItsPlace) {
  struct Case {
    std::vector<Pt> path;
    std::vector<Pt> piece;
  };
  const Case cases[] = {
      {{{3, 3}, {3, 3}}, {{3, 3}, {3, 3}}},
      {{{3, 3}}, {{3, 3}, {3, 3}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    for (VARIANT_BOOL asRatio : {VARIANT_FALSE, VARIANT_TRUE}) {
      ComPtr<ICurve> piece;
      ASSERT_EQ(Curve(c.path)->GetSubcurve(0, 1, asRatio, piece.Put()), S_OK);
      EXPECT_TRUE(SamePoints(PointsOf(piece.Get()), c.piece)) << c.path.size() << " points";
    }
  }
}

// A NaN or infinite segment makes the total length NaN or infinite too, so no exact piece can be
// expected. What must hold is that the call succeeds and that the piece still has at least two
// points.
TEST(PolylineSubcurve, SurvivesCoordinatesThatAreNotFinite) {
  for (const auto& path :
       {std::vector<Pt>{{0, 0}, {NAN, 0}, {5, 5}}, std::vector<Pt>{{0, 0}, {kInf, 0}, {5, 5}}}) {
    for (VARIANT_BOOL asRatio : {VARIANT_FALSE, VARIANT_TRUE}) {
      ComPtr<ICurve> piece;
      ASSERT_EQ(Curve(path)->GetSubcurve(0.5, 3, asRatio, piece.Put()), S_OK);
      EXPECT_GE(PointsOf(piece.Get()).size(), 2u);
    }
  }
}

TEST(PolylineSubcurve, KeepsTheSpatialReferenceAndNoMeasures) {
  auto curve = Curve(kHook);
  auto reference = MakeAffine(u"grid", {2, 0, 0, 0, 2, 0});
  As<IGeometry>(curve.Get())->putref_SpatialReference(reference.Get());
  // Awareness is turned on in the source so that its absence from the piece shows a choice of
  // GetSubcurve and not merely the state the source was in.
  As<IMeasureAware>(curve.Get())->put_MeasureAware(VARIANT_TRUE);
  ComPtr<ICurve> piece;
  ASSERT_EQ(curve->GetSubcurve(1, 2, VARIANT_FALSE, piece.Put()), S_OK);
  ComPtr<ISpatialReference> held;
  As<IGeometry>(piece.Get())->get_SpatialReference(held.Put());
  // Pointers are compared: the piece holds the very same reference object, not an equal copy.
  EXPECT_EQ(held.Get(), reference.Get());
  // Starts as the opposite of the expected answer, so a getter that writes nothing is caught.
  VARIANT_BOOL aware = VARIANT_TRUE;
  As<IMeasureAware>(piece.Get())->get_MeasureAware(&aware);
  EXPECT_EQ(aware, VARIANT_FALSE);
}

TEST(PolylineEnds, ReadAndReplaceTheFirstAndLastPoints) {
  auto curve = Curve(kHook);
  ComPtr<IPoint> from, to;
  ASSERT_EQ(curve->get_FromPoint(from.Put()), S_OK);
  ASSERT_EQ(curve->get_ToPoint(to.Put()), S_OK);
  EXPECT_TRUE(Near(CoordsOf(from.Get()), {0, 0}));
  EXPECT_TRUE(Near(CoordsOf(to.Get()), {0, 10}));

  // Replacing an end moves that point alone. The two corners between stay as they were, and the
  // number of points remains 4.
  ASSERT_EQ(curve->put_FromPoint(MakePoint(-1, -1).Get()), S_OK);
  ASSERT_EQ(curve->put_ToPoint(MakePoint(-2, 12).Get()), S_OK);
  EXPECT_TRUE(SamePoints(PointsOf(curve.Get()), {{-1, -1}, {10, 0}, {10, 10}, {-2, 12}}));
  EXPECT_EQ(curve->put_FromPoint(nullptr), E_POINTER);
}

// Reading an end of an empty path succeeds and hands out a point object that is itself empty, so
// callers must ask get_IsEmpty and not test for null. Writing an end fails with E_FAIL, because
// there is no point to replace and none is added.
TEST(PolylineEnds, OfAnEmptyPathAreEmptyPointsAndCannotBeReplaced) {
  auto curve = Curve({});
  ComPtr<IPoint> from;
  ASSERT_EQ(curve->get_FromPoint(from.Put()), S_OK);
  VARIANT_BOOL empty = VARIANT_FALSE;
  As<IGeometry>(from.Get())->get_IsEmpty(&empty);
  EXPECT_EQ(empty, VARIANT_TRUE);
  EXPECT_EQ(curve->put_ToPoint(MakePoint(1, 1).Get()), E_FAIL);
  EXPECT_TRUE(PointsOf(curve.Get()).empty());
}

TEST(PolylineOrientation, ReverseTurnsThePointOrderAround) {
  auto curve = Curve(kHook);
  ASSERT_EQ(curve->ReverseOrientation(), S_OK);
  EXPECT_TRUE(SamePoints(PointsOf(curve.Get()), {{0, 10}, {10, 10}, {10, 0}, {0, 0}}));
}

// The call sequence of a node placed along a link: measure-aware on, measures as
// distances (or ratios), the points at the measure, point 0, measure-aware off.
std::optional<Pt> PointAtMeasure(ICurve* curve, VARIANT_BOOL asRatio, double measure) {
  // The checks in this helper are EXPECT and not ASSERT, since a gtest ASSERT can only stand in a
  // function that returns void. The calls after a failed check still run.
  auto aware = As<IMeasureAware>(curve);
  auto segmentation = As<IMeasureSegmentation>(curve);
  EXPECT_EQ(aware->put_MeasureAware(VARIANT_TRUE), S_OK);
  EXPECT_EQ(segmentation->SetMeasuresAsDistance(asRatio), S_OK);
  ComPtr<IPointCollection> found;
  EXPECT_EQ(segmentation->GetPointsAtMeasure(measure, 0, found.Put()), S_OK);
  // Awareness goes off before the result is read, so the collection found must stand on its own
  // and not depend on the measures of the curve.
  EXPECT_EQ(aware->put_MeasureAware(VARIANT_FALSE), S_OK);
  LONG count = 0;
  found->get_PointCount(&count);
  // No point found is a valid answer, given for an empty path, and is told apart from a point by
  // nullopt. More than one is reported as a failure, though the first is still returned.
  if (count == 0) return std::nullopt;
  EXPECT_EQ(count, 1);
  ComPtr<IPoint> point;
  EXPECT_EQ(found->get_Point(0, point.Put()), S_OK);
  return CoordsOf(point.Get());
}

// Distances and ratios computed from the length are clamped to the path, and NaN gives its start.
// On the hook, distance 15 is 5 up the second side, at (10,5), and ratio 0.5 of 30 is the same
// place. A path of length 0 answers with its one place.
TEST(PolylineMeasures, GivePointsAtADistanceOrARatio) {
  struct Case {
    std::vector<Pt> path;
    VARIANT_BOOL asRatio;
    double measure;
    std::optional<Pt> point;
  };
  const Case cases[] = {
      {kHook, VARIANT_FALSE, 0, Pt{0, 0}},
      {kHook, VARIANT_FALSE, 5, Pt{5, 0}},
      {kHook, VARIANT_FALSE, 10, Pt{10, 0}},
      {kHook, VARIANT_FALSE, 15, Pt{10, 5}},
      {kHook, VARIANT_FALSE, 30, Pt{0, 10}},
      {kHook, VARIANT_FALSE, 30.5, Pt{0, 10}},  // clamped to the length
      {kHook, VARIANT_FALSE, -1, Pt{0, 0}},
      {kHook, VARIANT_FALSE, NAN, Pt{0, 0}},
      {kHook, VARIANT_TRUE, 0, Pt{0, 0}},
      {kHook, VARIANT_TRUE, 0.5, Pt{10, 5}},
      {kHook, VARIANT_TRUE, 1, Pt{0, 10}},
      {kHook, VARIANT_TRUE, 1.5, Pt{0, 10}},  // clamped to 1
      {kHook, VARIANT_TRUE, -0.5, Pt{0, 0}},
      {{{4, 4}, {4, 4}}, VARIANT_FALSE, 0, Pt{4, 4}},
      {{{4, 4}, {4, 4}}, VARIANT_TRUE, 1, Pt{4, 4}},
      {{{4, 4}}, VARIANT_TRUE, 0.5, Pt{4, 4}},
      {{}, VARIANT_FALSE, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    auto curve = Curve(c.path);
    const auto point = PointAtMeasure(curve.Get(), c.asRatio, c.measure);
    // Stops the test on a mismatch, because the comparison below reads both optionals and reading
    // an empty one is undefined.
    ASSERT_EQ(point.has_value(), c.point.has_value()) << c.measure << " ratio " << c.asRatio;
    if (point) {
      EXPECT_TRUE(Near(*point, *c.point)) << *point << " at " << c.measure;
    }
    EXPECT_TRUE(SamePoints(PointsOf(curve.Get()), c.path));  // the curve is as it was
  }
}

// Two states must not be confused. Without awareness both measure calls fail with E_FAIL and the
// out pointer stays null. With awareness but no measures set, GetPointsAtMeasure succeeds and
// gives an empty collection.
TEST(PolylineMeasures, NeedAMeasureAwarePath) {
  auto curve = Curve(kHook);
  auto segmentation = As<IMeasureSegmentation>(curve.Get());
  ComPtr<IPointCollection> found;
  EXPECT_EQ(segmentation->SetMeasuresAsDistance(VARIANT_FALSE), E_FAIL);
  EXPECT_EQ(segmentation->GetPointsAtMeasure(5, 0, found.Put()), E_FAIL);
  EXPECT_EQ(found.Get(), nullptr);

  // Turning awareness off drops the measures: on again, no point carries one.
  auto aware = As<IMeasureAware>(curve.Get());
  aware->put_MeasureAware(VARIANT_TRUE);
  segmentation->SetMeasuresAsDistance(VARIANT_FALSE);
  aware->put_MeasureAware(VARIANT_FALSE);
  aware->put_MeasureAware(VARIANT_TRUE);
  ASSERT_EQ(segmentation->GetPointsAtMeasure(5, 0, found.Put()), S_OK);
  EXPECT_TRUE(PointsOf(found.Get()).empty());
}

// Asking a measure-aware path to be measure-aware again changes nothing: its
// measures, computed or frozen into values, stay. Short paths and long alike.
TEST(PolylineMeasures, SurviveAwarenessTurnedOnAgain) {
  struct Case {
    std::vector<Pt> path;
    bool frozen;  // a point moved after the measures were set
    double measure;
    std::vector<Pt> found;
  };
  // In the second row the end moves from (10,0) to (10,10) while the measures stay 0 and 10, so 5
  // is halfway, at (5,5). Distances taken anew over the longer segment would put 5 near (3.5,3.5).
  // In the last row only the third side changes, so measure 15 on the second side keeps its place.
  const Case cases[] = {
      {{{0, 0}, {10, 0}}, false, 5, {{5, 0}}},
      {{{0, 0}, {10, 0}}, true, 5, {{5, 5}}},
      {{{3, 3}}, false, 0, {{3, 3}}},
      {kHook, false, 15, {{10, 5}}},
      {kHook, true, 15, {{10, 5}}},
  };
  for (const Case& c : cases) {
    auto path = MakePath(c.path);
    auto aware = As<IMeasureAware>(path.Get());
    auto segmentation = As<IMeasureSegmentation>(path.Get());
    ASSERT_EQ(aware->put_MeasureAware(VARIANT_TRUE), S_OK);
    ASSERT_EQ(segmentation->SetMeasuresAsDistance(VARIANT_FALSE), S_OK);
    if (c.frozen) {
      // The last point is moved 10 up. This edit comes after SetMeasuresAsDistance, which is what
      // makes the measures values and no longer distances.
      const Pt last = c.path.back();
      ASSERT_EQ(path->UpdatePoint(static_cast<LONG>(c.path.size() - 1),
                                  MakePoint(last.x, last.y + 10).Get()),
                S_OK);
    }
    // This second call is the one under test: it must not reset the measures as turning awareness
    // off and on does.
    ASSERT_EQ(aware->put_MeasureAware(VARIANT_TRUE), S_OK);
    ComPtr<IPointCollection> found;
    ASSERT_EQ(segmentation->GetPointsAtMeasure(c.measure, 0, found.Put()), S_OK);
    EXPECT_TRUE(SamePoints(PointsOf(found.Get()), c.found))
        << c.path.size() << " points, frozen " << c.frozen;
  }
}

TEST(PolylineMeasures, StayWhatTheyWereWhenThePointsChange) {
  auto path = MakePath({{0, 0}, {10, 0}, {20, 0}});
  As<IMeasureAware>(path.Get())->put_MeasureAware(VARIANT_TRUE);
  auto segmentation = As<IMeasureSegmentation>(path.Get());
  segmentation->SetMeasuresAsDistance(VARIANT_FALSE);  // 0, 10, 20

  // The distances are fixed as values by this edit, so the middle point keeps 10 although it is
  // now about 14.1 along the path.
  ASSERT_EQ(path->UpdatePoint(1, MakePoint(10, 10).Get()), S_OK);
  ASSERT_EQ(path->AddPoint(MakePoint(30, 0).Get(), kPointCollectionEnd), S_OK);  // unset
  struct Case {
    double measure;
    std::vector<Pt> points;
  };
  // Measure values answer only the places that carry the measure.
  const Case cases[] = {{5, {{5, 5}}}, {10, {{10, 10}}}, {20, {{20, 0}}}, {25, {}}, {-1, {}}};
  // The points now carry 0, 10, 20 and, for the added one, nothing. Measure 5 is halfway from
  // (0,0) to (10,10). Measure 25 would need a measure on the last point to lie between, so nothing
  // is found, and -1 is not clamped to the start as a computed distance would be.
  for (const Case& c : cases) {
    ComPtr<IPointCollection> found;
    ASSERT_EQ(segmentation->GetPointsAtMeasure(c.measure, 0, found.Put()), S_OK);
    EXPECT_TRUE(SamePoints(PointsOf(found.Get()), c.points)) << c.measure;
  }
  // Reversing keeps each point's measure with the point.
  As<ICurve>(path.Get())->ReverseOrientation();
  // Along the reversed path the measures read unset, 20, 10, 0. They now fall instead of rise, and
  // 5 must still be found between 10 and 0, at the same place.
  ComPtr<IPointCollection> found;
  ASSERT_EQ(segmentation->GetPointsAtMeasure(5, 0, found.Put()), S_OK);
  EXPECT_TRUE(SamePoints(PointsOf(found.Get()), {{5, 5}}));
}

// Memory that runs out answers E_OUTOFMEMORY and leaves the path as it was:
// not measure-aware when awareness could not be turned on, and with its
// points and their measures when a point could not be added.
TEST(PolylineMeasures, StayAsTheyWereWhenMemoryRunsOut) {
  {
    auto path = MakePath({{0, 0}, {10, 0}});
    auto aware = As<IMeasureAware>(path.Get());
    {
      // The argument picks which allocation fails, counted from 1. The inner block keeps the
      // failure to this one call, so the state can be read back normally afterwards. The interface
      // is fetched before it for the same reason.
      FailingNew failure(1);
      EXPECT_EQ(aware->put_MeasureAware(VARIANT_TRUE), E_OUTOFMEMORY);
    }
    VARIANT_BOOL isAware = VARIANT_TRUE;
    ASSERT_EQ(aware->get_MeasureAware(&isAware), S_OK);
    EXPECT_EQ(isAware, VARIANT_FALSE);
    // Confirms through a second interface that awareness is off: SetMeasuresAsDistance refuses a
    // path that is not aware.
    EXPECT_EQ(As<IMeasureSegmentation>(path.Get())->SetMeasuresAsDistance(VARIANT_FALSE), E_FAIL);
  }
  // A point added to the front of a short path with measure values takes room
  // for one more value, then room on the heap for the points: either may fail.
  for (const uint64_t failing : {1, 2}) {
    auto path = MakePath({{0, 0}, {10, 0}});
    As<IMeasureAware>(path.Get())->put_MeasureAware(VARIANT_TRUE);
    auto segmentation = As<IMeasureSegmentation>(path.Get());
    ASSERT_EQ(segmentation->SetMeasuresAsDistance(VARIANT_FALSE), S_OK);
    ASSERT_EQ(path->UpdatePoint(1, MakePoint(10, 10).Get()), S_OK);  // values 0, 10
    // Created before the failure is armed; otherwise its own allocation would be counted and could
    // be the one that fails.
    auto added = MakePoint(20, 20);
    {
      FailingNew failure(failing);
      EXPECT_EQ(path->AddPoint(added.Get(), 0), E_OUTOFMEMORY) << failing;
    }
    EXPECT_TRUE(SamePoints(PointsOf(path.Get()), {{0, 0}, {10, 10}})) << failing;
    // The measures must have survived along with the points: with 0 and 10 still in place, 5 is
    // halfway to (10,10). A value added without its point would shift the measures against the
    // points.
    ComPtr<IPointCollection> found;
    ASSERT_EQ(segmentation->GetPointsAtMeasure(5, 0, found.Put()), S_OK);
    EXPECT_TRUE(SamePoints(PointsOf(found.Get()), {{5, 5}})) << failing;
    // The same call succeeds once memory is back. The new front point carries no measure, so 5 is
    // still answered only by the old segment, now the second one.
    ASSERT_EQ(path->AddPoint(added.Get(), 0), S_OK);
    ASSERT_EQ(segmentation->GetPointsAtMeasure(5, 0, found.Put()), S_OK);
    EXPECT_TRUE(SamePoints(PointsOf(found.Get()), {{5, 5}})) << failing;
  }
}

// Points set anew over a measure-aware path leave it aware, with no measures:
// neither distances over the new points nor values of the old ones.
TEST(PolylineMeasures, AreUnsetWhenEveryPointIsSetAnew) {
  struct Case {
    bool frozen;  // a point moved after the measures were set
    std::vector<double> xy;
  };
  const Case cases[] = {
      {false, {0, 0, 10, 0}},
      {true, {0, 0, 10, 0}},
      {false, {0, 0, 10, 0, 20, 0, 30, 0, 40, 0, 50, 0}},
      {true, {0, 0, 10, 0, 20, 0, 30, 0, 40, 0, 50, 0}},
  };
  for (const Case& c : cases) {
    auto path = MakePath(kHook);
    auto aware = As<IMeasureAware>(path.Get());
    auto segmentation = As<IMeasureSegmentation>(path.Get());
    ASSERT_EQ(aware->put_MeasureAware(VARIANT_TRUE), S_OK);
    ASSERT_EQ(segmentation->SetMeasuresAsDistance(VARIANT_FALSE), S_OK);
    if (c.frozen) {
      // Writes the coordinates that point 0 already has, so the frozen rows differ from the others
      // by the update call alone and not by the shape of the path.
      ASSERT_EQ(path->UpdatePoint(0, MakePoint(0, 0).Get()), S_OK);
    }
    // The array holds x and y in turn, so 4 numbers are 2 points. The rows set 2 or 6 points over
    // the hook's 4, which covers both a shorter and a longer path.
    const auto count = static_cast<LONG>(c.xy.size() / 2);
    ASSERT_EQ(path->SetPoints(count, c.xy.data()), S_OK);
    VARIANT_BOOL isAware = VARIANT_FALSE;
    ASSERT_EQ(aware->get_MeasureAware(&isAware), S_OK);
    EXPECT_EQ(isAware, VARIANT_TRUE);
    // Leftover measures would show here: distances over the new points would put 5 at (5,0), and
    // so would old values 0 and 10 on the first two points. Awareness stays on, so the calls
    // succeed and find nothing.
    for (const double measure : {0.0, 5.0, 20.0}) {
      ComPtr<IPointCollection> found;
      ASSERT_EQ(segmentation->GetPointsAtMeasure(measure, 0, found.Put()), S_OK);
      EXPECT_TRUE(PointsOf(found.Get()).empty())
          << count << " points, frozen " << c.frozen << ", measure " << measure;
    }
  }
}

// Points removed from a path with measures take their measures with them;
// the points that stay keep theirs (the hook's distances 0, 10, 20, 30).
TEST(PolylineMeasures, GoWithThePointsThatAreRemoved) {
  struct Case {
    LONG index, count;
    double measure;
    std::vector<Pt> found;
  };
  // Measures between two kept points are interpolated across the gap. With point 1 gone, (0,0) at
  // 0 and (10,10) at 20 are neighbours, so 10 is at (5,5). With point 2 gone, 20 is halfway
  // between 10 at (10,0) and 30 at (0,10), again (5,5). With the first two gone the values start
  // at 20, and 10 is not found.
  const Case cases[] = {
      {1, 1, 20, {{10, 10}}},  // measures 0, 20, 30 left
      {1, 1, 10, {{5, 5}}},
      {2, 1, 20, {{5, 5}}},   // measures 0, 10, 30 left
      {0, 2, 25, {{5, 10}}},  // measures 20, 30 left
      {0, 2, 10, {}},
  };
  for (const Case& c : cases) {
    auto path = MakePath(kHook);
    As<IMeasureAware>(path.Get())->put_MeasureAware(VARIANT_TRUE);
    auto segmentation = As<IMeasureSegmentation>(path.Get());
    ASSERT_EQ(segmentation->SetMeasuresAsDistance(VARIANT_FALSE), S_OK);
    ASSERT_EQ(path->RemovePoints(c.index, c.count), S_OK);
    ComPtr<IPointCollection> found;
    ASSERT_EQ(segmentation->GetPointsAtMeasure(c.measure, 0, found.Put()), S_OK);
    EXPECT_TRUE(SamePoints(PointsOf(found.Get()), c.found))
        << "removed " << c.count << " at " << c.index << ", measure " << c.measure;
  }
}

// Left is taken in the direction of travel, and a negative offset goes right. The first side runs
// along x, so 2 to the left adds 2 to y. The second runs up, so at distance 15 the point (10,5)
// moves by 1 to (9,5).
TEST(PolylineMeasures, MoveThePointToTheLeftByTheLateralOffset) {
  auto curve = Curve({{0, 0}, {10, 0}, {10, 10}});
  As<IMeasureAware>(curve.Get())->put_MeasureAware(VARIANT_TRUE);
  auto segmentation = As<IMeasureSegmentation>(curve.Get());
  segmentation->SetMeasuresAsDistance(VARIANT_FALSE);
  struct Case {
    double measure, offset;
    Pt point;
  };
  const Case cases[] = {{5, 2, {5, 2}}, {5, -2, {5, -2}}, {15, 1, {9, 5}}};
  for (const Case& c : cases) {
    ComPtr<IPointCollection> found;
    ASSERT_EQ(segmentation->GetPointsAtMeasure(c.measure, c.offset, found.Put()), S_OK);
    EXPECT_TRUE(SamePoints(PointsOf(found.Get()), {c.point})) << c.measure << ", " << c.offset;
  }
}

TEST(PolylinePoints, AddBeforeAnIndexOrAtTheEnd) {
  struct Case {
    LONG before;
    HRESULT hr;
    std::vector<Pt> points;
  };
  // An index equal to the count, here 2, appends just as kPointCollectionEnd does. Beyond it, or
  // at another negative index, the call is refused and the path keeps its two points.
  const Case cases[] = {
      {0, S_OK, {{9, 9}, {0, 0}, {1, 0}}}, {1, S_OK, {{0, 0}, {9, 9}, {1, 0}}},
      {2, S_OK, {{0, 0}, {1, 0}, {9, 9}}}, {kPointCollectionEnd, S_OK, {{0, 0}, {1, 0}, {9, 9}}},
      {3, E_INVALIDARG, {{0, 0}, {1, 0}}}, {-2, E_INVALIDARG, {{0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    auto path = MakePath({{0, 0}, {1, 0}});
    EXPECT_EQ(path->AddPoint(MakePoint(9, 9).Get(), c.before), c.hr) << c.before;
    EXPECT_TRUE(SamePoints(PointsOf(path.Get()), c.points)) << c.before;
  }
  // Index 0 is valid even for an empty path, so the null point is the only thing wrong here.
  EXPECT_EQ(MakePath({})->AddPoint(nullptr, 0), E_POINTER);
}

TEST(PolylinePoints, InsertAndAddCollectionsIncludingThemselves) {
  auto path = MakePath({{0, 0}, {1, 0}});
  // The source is a polygon, so points can pass from one class of geometry to another.
  auto other = MakePath({{5, 5}, {6, 6}}, CLSID_Polygon);
  ASSERT_EQ(path->InsertPointCollection(1, other.Get()), S_OK);
  EXPECT_TRUE(SamePoints(PointsOf(path.Get()), {{0, 0}, {5, 5}, {6, 6}, {1, 0}}));
  ASSERT_EQ(path->AddPointCollection(other.Get()), S_OK);
  EXPECT_TRUE(SamePoints(PointsOf(path.Get()), {{0, 0}, {5, 5}, {6, 6}, {1, 0}, {5, 5}, {6, 6}}));

  // The path is both source and target, so the points must be taken as they were before the
  // insertion opens a gap. The two points go between the original two, which gives each of them
  // twice.
  auto self = MakePath({{0, 0}, {1, 0}});
  ASSERT_EQ(self->InsertPointCollection(1, self.Get()), S_OK);
  EXPECT_TRUE(SamePoints(PointsOf(self.Get()), {{0, 0}, {0, 0}, {1, 0}, {1, 0}}));

  // The path has 6 points by now, so 6 would be the last index allowed and 7 is the first one
  // refused.
  EXPECT_EQ(path->InsertPointCollection(7, other.Get()), E_INVALIDARG);
  EXPECT_EQ(path->InsertPointCollection(0, nullptr), E_POINTER);
  EXPECT_EQ(path->AddPointCollection(nullptr), E_POINTER);
}

TEST(PolylinePoints, RemoveARangeInsideTheCollection) {
  struct Case {
    LONG index, count;
    HRESULT hr;
    std::vector<Pt> points;
  };
  const std::vector<Pt> all = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  // A range must lie wholly inside the 4 points: 3 and 2 would end at 5. The last row's end, 2 +
  // 0x7FFFFFFF, does not fit a 32-bit LONG, so a check on the plain sum could wrap to a negative
  // number and accept it. A count of 0 is valid and removes nothing.
  const Case cases[] = {
      {1, 2, S_OK, {{0, 0}, {3, 0}}},     {0, 4, S_OK, {}},           {2, 0, S_OK, all},
      {3, 2, E_INVALIDARG, all},          {-1, 1, E_INVALIDARG, all}, {1, -1, E_INVALIDARG, all},
      {2, 0x7FFFFFFF, E_INVALIDARG, all},
  };
  for (const Case& c : cases) {
    auto path = MakePath(all);
    EXPECT_EQ(path->RemovePoints(c.index, c.count), c.hr) << c.index << ", " << c.count;
    EXPECT_TRUE(SamePoints(PointsOf(path.Get()), c.points)) << c.index << ", " << c.count;
  }
}

TEST(PolylinePoints, ReadUpdateAndReplaceAll) {
  auto path = MakePath({{0, 0}, {1, 0}});
  // Starts as NaN in both coordinates, so QueryPoint has to write both into the caller's own
  // point.
  auto probe = MakePoint(NAN, NAN);
  ASSERT_EQ(path->QueryPoint(1, probe.Get()), S_OK);
  EXPECT_TRUE(Near(CoordsOf(probe.Get()), {1, 0}));
  ASSERT_EQ(path->UpdatePoint(0, MakePoint(-4, 4).Get()), S_OK);
  EXPECT_TRUE(SamePoints(PointsOf(path.Get()), {{-4, 4}, {1, 0}}));

  ComPtr<IPoint> point;
  EXPECT_EQ(path->get_Point(2, point.Put()), E_INVALIDARG);
  EXPECT_EQ(path->QueryPoint(-1, probe.Get()), E_INVALIDARG);
  EXPECT_EQ(path->UpdatePoint(2, probe.Get()), E_INVALIDARG);
  // The count is judged before the pointer: -1 with null is E_INVALIDARG, while 1 with null is
  // E_POINTER. A count of 0 needs no array, and it clears the path.
  EXPECT_EQ(path->SetPoints(-1, nullptr), E_INVALIDARG);
  EXPECT_EQ(path->SetPoints(1, nullptr), E_POINTER);
  ASSERT_EQ(path->SetPoints(0, nullptr), S_OK);
  EXPECT_TRUE(PointsOf(path.Get()).empty());
}

TEST(PolylinePoints, HandOutPointsThatCarryTheSpatialReference) {
  auto path = MakePath({{0, 0}, {1, 0}});
  auto reference = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
  As<IGeometry>(path.Get())->putref_SpatialReference(reference.Get());
  ComPtr<IPoint> point;
  ASSERT_EQ(path->get_Point(0, point.Put()), S_OK);
  ComPtr<ISpatialReference> held;
  As<IGeometry>(point.Get())->get_SpatialReference(held.Put());
  // The point shares the path's reference object itself, so it can be projected or compared
  // without the path.
  EXPECT_EQ(held.Get(), reference.Get());
}

}  // namespace

namespace {

// Paths of every length around the point at which a path no longer fits in
// the room kept inside the geometry.
std::vector<Pt> Diagonal(size_t count) {
  // Point i is (i, 2i), so no two points are alike and a lost, doubled or misplaced one shows up
  // in the comparison.
  std::vector<Pt> points;
  for (size_t i = 0; i < count; ++i)
    points.push_back({static_cast<double>(i), static_cast<double>(i) * 2});
  return points;
}

ComPtr<IPointCollection> CloneOf(IUnknown* original) {
  ComPtr<IClone> copy;
  EXPECT_EQ(As<IClone>(original)->Clone(copy.Put()), S_OK);
  return copy.As<IPointCollection>();
}

}  // namespace

// A plain vector is put through the same edits and compared after each one, so a failure names the
// length at which the order broke.
TEST(PolylinePoints, KeepTheirOrderAsThePathGrowsAndShrinksPointByPoint) {
  auto path = MakePath({});
  std::vector<Pt> expected;
  for (int i = 0; i < 7; ++i) {
    const Pt added{static_cast<double>(i), static_cast<double>(-i)};
    // After four steps the points stand in the order 3, 1, 0, 2. Adding at the front makes the
    // path shift everything it holds, while adding at the end does not.
    const LONG before = i % 2 ? 0 : kPointCollectionEnd;  // the front and the end in turn
    ASSERT_EQ(path->AddPoint(MakePoint(added.x, added.y).Get(), before), S_OK);
    expected.insert(before == 0 ? expected.begin() : expected.end(), added);
    EXPECT_TRUE(SamePoints(PointsOf(path.Get()), expected)) << i + 1 << " points";
  }
  // Removing index 1 each time keeps the first point, here (5,-5), and closes the gap from behind
  // it until that point is left alone.
  while (expected.size() > 1) {
    ASSERT_EQ(path->RemovePoints(1, 1), S_OK);
    expected.erase(expected.begin() + 1);
    EXPECT_TRUE(SamePoints(PointsOf(path.Get()), expected)) << expected.size() << " points";
  }
  // Adds three points in one step to the one that is left, so the path grows again after it has
  // shrunk.
  ASSERT_EQ(path->InsertPointCollection(0, MakePath(Diagonal(3)).Get()), S_OK);
  expected.insert(expected.begin(), {{0, 0}, {1, 2}, {2, 4}});
  EXPECT_TRUE(SamePoints(PointsOf(path.Get()), expected));
}

TEST(PolylineClone, IsACopyOfItsOwnOfPathsOfEveryLength) {
  for (size_t count = 0; count <= 4; ++count) {
    auto original = MakePath(Diagonal(count));
    auto copy = CloneOf(original.Get());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(SamePoints(PointsOf(copy.Get()), Diagonal(count))) << count << " points";
    // The copy changes alone, and so does the original.
    ASSERT_EQ(copy->AddPoint(MakePoint(9, 9).Get(), 0), S_OK);
    EXPECT_TRUE(SamePoints(PointsOf(original.Get()), Diagonal(count))) << count << " points";
    if (count > 0) {
      ASSERT_EQ(original->UpdatePoint(0, MakePoint(-1, -1).Get()), S_OK);
      // The copy's front is the point added to it above. If the two shared storage, the update of
      // the original would show here as (-1,-1).
      EXPECT_TRUE(Near(PointsOf(copy.Get())[0], {9, 9})) << count << " points";
    }
    // A copy taken over another path's points replaces them all.
    ASSERT_EQ(copy->SetPoints(0, nullptr), S_OK);
    ASSERT_EQ(copy->AddPointCollection(original.Get()), S_OK);
    EXPECT_TRUE(SamePoints(PointsOf(copy.Get()), PointsOf(original.Get()))) << count;
  }
}

TEST(PolylineClone, CarriesMeasuresOfItsOwn) {
  auto original = MakePath({{0, 0}, {10, 0}, {20, 0}});
  As<IMeasureAware>(original.Get())->put_MeasureAware(VARIANT_TRUE);
  As<IMeasureSegmentation>(original.Get())->SetMeasuresAsDistance(VARIANT_FALSE);
  ASSERT_EQ(original->UpdatePoint(2, MakePoint(10, 10).Get()), S_OK);  // measures 0, 10, 20

  auto copy = CloneOf(original.Get());
  VARIANT_BOOL aware = VARIANT_FALSE;
  ASSERT_EQ(As<IMeasureAware>(copy.Get())->get_MeasureAware(&aware), S_OK);
  EXPECT_EQ(aware, VARIANT_TRUE);
  // The original's measures go as ratios: the copy keeps its values.
  As<IMeasureSegmentation>(original.Get())->SetMeasuresAsDistance(VARIANT_TRUE);
  // If the measures were shared, 15 would now be a ratio clamped to 1 and would give the end,
  // (10,10). The copy's own values 10 and 20 put it halfway along the last segment, at (10,5).
  ComPtr<IPointCollection> found;
  ASSERT_EQ(As<IMeasureSegmentation>(copy.Get())->GetPointsAtMeasure(15, 0, found.Put()), S_OK);
  EXPECT_TRUE(SamePoints(PointsOf(found.Get()), {{10, 5}}));
  // Turning awareness off on the copy leaves the original aware.
  As<IMeasureAware>(copy.Get())->put_MeasureAware(VARIANT_FALSE);
  ASSERT_EQ(As<IMeasureAware>(original.Get())->get_MeasureAware(&aware), S_OK);
  EXPECT_EQ(aware, VARIANT_TRUE);
  // The points of the two still match, so it is the state of their measures that makes them
  // unequal.
  VARIANT_BOOL equal = VARIANT_TRUE;
  ASSERT_EQ(As<IClone>(original.Get())->IsEqual(As<IClone>(copy.Get()).Get(), &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_FALSE);
}
