// Point at a distance and sub-curves of a 10^4-vertex polyline through the
// geometry interfaces, each against a plain loop over a std::vector of the same
// points that walks the cumulative distances and interpolates. The geometry
// classes compute with the core functions (host/geometry/core.h), also measured
// alone on the same points, so that the cost of the interfaces shows apart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "host/geometry/core.h"
#include "host/geometry/interfaces.h"

namespace {

// Also the point count handed to SetPoints, so the walk must hold exactly this many points, which
// make 9,999 segments.
constexpr int kVertices = 10'000;
constexpr int kPlaces = 16;  // distances spread along the path, visited in turn

struct Pt {
  double x, y;
};

// A random walk with steps of varied length and direction, the same in every run.
const std::vector<Pt>& Walk() {
  static const std::vector<Pt> walk = [] {
    // The fixed seed gives every benchmark, and every run of the program, the same path.
    std::mt19937 random(20240531);
    std::uniform_real_distribution<double> step(-10, 10);
    std::vector<Pt> points{{0, 0}};
    while (points.size() < kVertices) {
      const Pt& last = points.back();
      // The new point is computed from the reference before push_back may move the storage. The
      // reference must not be used after this call.
      points.push_back({last.x + step(random), last.y + step(random)});
    }
    return points;
  }();
  return walk;
}

// Walks the whole path, so the benchmarks call it once, ahead of their timed loops.
double WalkLength() {
  double length = 0;
  const auto& walk = Walk();
  for (size_t i = 1; i < walk.size(); ++i) {
    length += std::hypot(walk[i].x - walk[i - 1].x, walk[i].y - walk[i - 1].y);
  }
  return length;
}

// Fractions of the length at which the places lie.
double Place(int64_t iteration) {
  // Takes the middle of one of 16 equal parts: iteration 0 gives 0.03125, iteration 15 gives
  // 0.96875, and 16 starts over. The ends 0 and 1 never occur, so the loops always have a segment
  // to interpolate in.
  return (static_cast<double>(iteration % kPlaces) + 0.5) / kPlaces;
}

ComPtr<IPointCollection> WalkPolyline() {
  ComPtr<IPointCollection> polyline;
  CoCreateInstance(CLSID_Polyline, nullptr, CLSCTX_INPROC_SERVER, IPointCollection::iid,
                   polyline.PutVoid());
  std::vector<double> xy;
  for (const Pt& p : Walk()) {
    xy.push_back(p.x);
    xy.push_back(p.y);
  }
  // The array holds x and y in turn, 20,000 numbers, while the count passed is that of points.
  polyline->SetPoints(kVertices, xy.data());
  return polyline;
}

// The three pointers are interfaces of one polyline. Each iteration switches measures on, sets
// them along the path, asks for the point at one measure and switches them off again, so the
// figure covers the whole sequence and not the lookup alone.
void PointAtDistanceThroughMeasures(benchmark::State& state) {
  const auto polyline = WalkPolyline();
  const auto aware = polyline.As<IMeasureAware>();
  const auto segmentation = polyline.As<IMeasureSegmentation>();
  const double length = WalkLength();
  int64_t iteration = 0;
  for (auto _ : state) {
    aware->put_MeasureAware(VARIANT_TRUE);
    segmentation->SetMeasuresAsDistance(VARIANT_FALSE);
    ComPtr<IPointCollection> found;
    segmentation->GetPointsAtMeasure(Place(iteration++) * length, 0, found.Put());
    ComPtr<IPoint> point;
    found->get_Point(0, point.Put());
    double x = 0, y = 0;
    point->QueryCoords(&x, &y);
    aware->put_MeasureAware(VARIANT_FALSE);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
  }
}
// No iteration count is set, so the library chooses one; the places repeat every 16 iterations
// whatever it picks.
BENCHMARK(PointAtDistanceThroughMeasures);

void PointAtDistanceLoop(benchmark::State& state) {
  const std::vector<Pt> points = Walk();
  const double length = WalkLength();
  int64_t iteration = 0;
  for (auto _ : state) {
    const double distance = Place(iteration++) * length;
    // The last point stands as the answer if rounding should leave the distance just beyond the
    // summed segments.
    Pt found = points.back();
    double walked = 0;
    for (size_t i = 1; i < points.size(); ++i) {
      const double dx = points[i].x - points[i - 1].x;
      const double dy = points[i].y - points[i - 1].y;
      const double segment = std::sqrt(dx * dx + dy * dy);
      if (walked + segment >= distance) {
        // The distance is still greater than walked here, because the previous segment did not
        // reach it, so the segment has a length above zero and the division holds. With walked 10,
        // segment 4 and distance 11, t is 0.25.
        const double t = (distance - walked) / segment;
        found = {points[i - 1].x + t * dx, points[i - 1].y + t * dy};
        break;
      }
      walked += segment;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(PointAtDistanceLoop);

// The points are converted before the clock starts, so only the core function and the choice of
// the place are timed.
void PointAtDistanceCore(benchmark::State& state) {
  std::vector<host::geometry::XY> points;
  for (const Pt& p : Walk())
    points.push_back({p.x, p.y});
  const double length = WalkLength();
  int64_t iteration = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(host::geometry::PointAtDistance(points, Place(iteration++) * length));
  }
}
BENCHMARK(PointAtDistanceCore);

// Pieces of half the length, starting at the places of the first half.
void SubcurveThroughCurve(benchmark::State& state) {
  const auto curve = WalkPolyline().As<ICurve>();
  const double length = WalkLength();
  int64_t iteration = 0;
  for (auto _ : state) {
    // Halving the place keeps the start between 0.015625 and 0.484375 of the length, so the end,
    // half a length further, is at most 0.984375 and stays on the path.
    const double from = Place(iteration++) / 2 * length;
    ComPtr<ICurve> piece;
    curve->GetSubcurve(from, from + length / 2, VARIANT_FALSE, piece.Put());
    benchmark::DoNotOptimize(piece.Get());
  }
}
BENCHMARK(SubcurveThroughCurve);

// Makes the piece in one pass: an interpolated start, the vertices passed on the way, and an
// interpolated end. The vector is new in each iteration, so its growth is part of the measured
// cost.
void SubcurveLoop(benchmark::State& state) {
  const std::vector<Pt> points = Walk();
  const double length = WalkLength();
  int64_t iteration = 0;
  for (auto _ : state) {
    const double from = Place(iteration++) / 2 * length;
    const double to = from + length / 2;
    std::vector<Pt> piece;
    bool started = false;
    double walked = 0;
    for (size_t i = 1; i < points.size(); ++i) {
      const double dx = points[i].x - points[i - 1].x;
      const double dy = points[i].y - points[i - 1].y;
      const double next = walked + std::sqrt(dx * dx + dy * dy);
      if (!started && next >= from) {
        // With a segment running from 8 to 12 along the path and a start at 9, t is 0.25.
        const double t = (from - walked) / (next - walked);
        piece.push_back({points[i - 1].x + t * dx, points[i - 1].y + t * dy});
        started = true;
      }
      // Tested separately rather than as an else, so that the segment holding the start is also
      // checked for the end. A piece within one segment then comes out as just two points.
      if (started) {
        if (next >= to) {
          const double t = (to - walked) / (next - walked);
          piece.push_back({points[i - 1].x + t * dx, points[i - 1].y + t * dy});
          break;
        }
        // The end lies further on, so this vertex belongs to the piece whole.
        piece.push_back(points[i]);
      }
      walked = next;
    }
    benchmark::DoNotOptimize(piece.data());
  }
}
BENCHMARK(SubcurveLoop);

void SubcurveCore(benchmark::State& state) {
  std::vector<host::geometry::XY> points;
  for (const Pt& p : Walk())
    points.push_back({p.x, p.y});
  const double length = WalkLength();
  int64_t iteration = 0;
  for (auto _ : state) {
    const double from = Place(iteration++) / 2 * length;
    // Made afresh in each iteration, as in the plain loop, so both pay for filling an empty
    // vector.
    std::vector<host::geometry::XY> piece;
    host::geometry::SubPath(points, from, from + length / 2, &piece);
    benchmark::DoNotOptimize(piece.data());
  }
}
BENCHMARK(SubcurveCore);

}  // namespace

BENCHMARK_MAIN();
