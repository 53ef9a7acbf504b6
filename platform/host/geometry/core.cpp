/*
 * Measures paths and rings given as spans of points, and keeps no state between calls. The path
 * functions add up segment lengths from the first point, so a distance taken from
 * CumulativeDistances meets the same vertex in PlaceAtDistance and SubPath. The ring functions
 * split a ring into triangles that share its first point.
 */
#include "host/geometry/core.h"

#include <algorithm>
#include <utility>

namespace host::geometry {

namespace {

XY Direction(XY a, XY b) {
  return {b.x - a.x, b.y - a.y};
}

// The point at `distance` on the segment a-b that starts at `walked` and ends at
// `next` along the path; its end exactly when the distance is the end's.
XY OnSegment(XY a, XY b, double walked, double next, double distance) {
  // This also covers a segment of length 0 reached at its own distance, where the division below
  // would be 0 / 0.
  if (distance == next) return b;
  return Lerp(a, b, (distance - walked) / (next - walked));
}

double AtLeastZero(double distance) {
  // NaN fails the comparison and so becomes 0; std::max(distance, 0.0) would return the NaN.
  return distance > 0 ? distance : 0;
}

}  // namespace

bool SameCoordinate(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

bool SamePoint(XY a, XY b) {
  return SameCoordinate(a.x, b.x) && SameCoordinate(a.y, b.y);
}

bool SamePoints(std::span<const XY> a, std::span<const XY> b) {
  // The four-iterator form gives false for spans of different lengths instead of reading past the
  // shorter one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SamePoint);
}

bool SameValues(std::span<const double> a, std::span<const double> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameCoordinate);
}

Affine Affine::Then(const Affine& next) const {
  // Order matters: doubling and then shifting x by 5 gives a = 2, c = 5, while shifting first
  // gives c = 10.
  return {next.a * a + next.b * d, next.a * b + next.b * e, next.a * c + next.b * f + next.c,
          next.d * a + next.e * d, next.d * b + next.e * e, next.d * c + next.e * f + next.f};
}

std::optional<Affine> Affine::Inverse() const {
  const double det = a * e - b * d;
  if (!std::isfinite(det) || det == 0) return std::nullopt;
  const Affine inverse{e / det,  -b / det, (b * f - c * e) / det,
                       -d / det, a / det,  (c * d - a * f) / det};
  // A tiny determinant can pass the test above and still overflow the quotients.
  if (!inverse.IsFinite()) return std::nullopt;
  return inverse;
}

bool Affine::IsFinite() const {
  for (double v : {a, b, c, d, e, f}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

Rotation::Rotation(XY origin, double angle)
    : origin_(origin), cos_(std::cos(angle)), sin_(std::sin(angle)) {}

XY Rotation::operator()(XY p) const {
  const double dx = p.x - origin_.x;
  const double dy = p.y - origin_.y;
  return {origin_.x + cos_ * dx - sin_ * dy, origin_.y + sin_ * dx + cos_ * dy};
}

void Bounds::Include(XY p) {
  // Dropped whole, since its other coordinate would still widen a box that has points.
  if (std::isnan(p.x) || std::isnan(p.y)) return;
  // The first point must replace the NaN sides, because std::min and std::max would keep them.
  if (IsEmpty()) {
    *this = {p.x, p.y, p.x, p.y};
    return;
  }
  xmin = std::min(xmin, p.x);
  ymin = std::min(ymin, p.y);
  xmax = std::max(xmax, p.x);
  ymax = std::max(ymax, p.y);
}

Bounds BoundsOf(std::span<const XY> points) {
  Bounds bounds;
  for (XY p : points)
    bounds.Include(p);
  return bounds;
}

double PathLength(std::span<const XY> path) {
  double walked = 0;
  for (size_t i = 1; i < path.size(); ++i)
    walked += Distance(path[i - 1], path[i]);
  return walked;
}

std::vector<double> CumulativeDistances(std::span<const XY> path) {
  std::vector<double> distances;
  distances.reserve(path.size());
  double walked = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i > 0) walked += Distance(path[i - 1], path[i]);
    distances.push_back(walked);
  }
  return distances;
}

// On the path (0,0), (3,4), (3,10), distance 8 passes the first segment, which ends at 5, and
// falls in the second, which ends at 11: t = 3/6 gives the point (3,7) and the direction (0,6).
std::optional<PathPlace> PlaceAtDistance(std::span<const XY> path, double distance) {
  if (path.empty()) return std::nullopt;
  if (path.size() == 1) return PathPlace{path[0], {0, 0}};
  distance = AtLeastZero(distance);
  double walked = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    const double next = walked + Distance(path[i - 1], path[i]);
    // With >=, a distance at a vertex takes the direction of the segment arriving there. Once next
    // is NaN the test keeps failing, and the last point is returned.
    if (next >= distance) {
      return PathPlace{OnSegment(path[i - 1], path[i], walked, next, distance),
                       Direction(path[i - 1], path[i])};
    }
    walked = next;
  }
  const size_t last = path.size() - 1;
  return PathPlace{path[last], Direction(path[last - 1], path[last])};
}

XY PointAtDistance(std::span<const XY> path, double distance) {
  const auto place = PlaceAtDistance(path, distance);
  return place ? place->point : XY{};
}

// On the path (0,0), (3,4), (3,10), from 2 to 8 gives (1.2,1.6), then the vertex (3,4), then
// (3,7). The path must not view the vector behind `piece`, which is cleared before the path is
// read.
void SubPath(std::span<const XY> path, double from, double to, std::vector<XY>* piece) {
  piece->clear();
  if (path.empty()) return;
  // Both ends are made distances first, so that a NaN end reads as 0 whichever
  // end it is; then they are put in order.
  from = AtLeastZero(from);
  to = AtLeastZero(to);
  if (from > to) std::swap(from, to);
  bool started = from == 0;
  if (started) piece->push_back(path[0]);
  double walked = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    const double next = walked + Distance(path[i - 1], path[i]);
    if (!started && next >= from) {
      piece->push_back(OnSegment(path[i - 1], path[i], walked, next, from));
      started = true;
    }
    // Not an else: both ends may lie on the same segment.
    if (started) {
      if (next >= to) {
        piece->push_back(OnSegment(path[i - 1], path[i], walked, next, to));
        return;
      }
      // When next equals from, the start already in the piece is this vertex, and adding it would
      // double it.
      if (next > from) piece->push_back(path[i]);  // strictly between the two ends
    }
    walked = next;
  }
  // The path ended before reaching `to`: the piece ends at the last point, which
  // it already holds when that point lies beyond `from`.
  if (piece->empty()) piece->push_back(path.back());
  // A path with points thus gives at least two, even when `from` lies at or past its end.
  if (piece->size() == 1) piece->push_back(path.back());
}

XY OffsetToLeft(const PathPlace& place, double offset) {
  const double length =
      std::sqrt(place.direction.x * place.direction.x + place.direction.y * place.direction.y);
  // The negated test also catches a NaN length.
  if (offset == 0 || !(length > 0) || !std::isfinite(length)) return place.point;
  const double scale = offset / length;
  // For direction (0,6) and offset 2 the scale is 1/3, so (3,7) moves to (1,7).
  return {place.point.x - place.direction.y * scale, place.point.y + place.direction.x * scale};
}

double RingArea(std::span<const XY> ring) {
  if (ring.size() < 3) return 0;
  // Coordinates are taken relative to the first point, which keeps the cross
  // products small for rings far from the origin.
  const XY o = ring[0];
  double twice = 0;
  for (size_t i = 1; i + 1 < ring.size(); ++i) {
    const XY p{ring[i].x - o.x, ring[i].y - o.y};
    const XY q{ring[i + 1].x - o.x, ring[i + 1].y - o.y};
    // Each term is twice the signed area of one triangle, so the parts a concave ring counts too
    // much cancel out. A square of side 2 gives 4 + 4, hence area 4.
    twice += p.x * q.y - q.x * p.y;
  }
  return std::abs(twice) / 2;
}

namespace {

// The middle of the closed outline, weighted by the length of each side.
XY OutlineCentroid(std::span<const XY> ring) {
  double total = 0, sx = 0, sy = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const XY a = ring[i];
    const XY b = ring[(i + 1) % ring.size()];
    const double length = Distance(a, b);
    total += length;
    sx += length * (a.x + b.x) / 2;
    sy += length * (a.y + b.y) / 2;
  }
  // A NaN total ends here too.
  if (!(total > 0)) return ring[0];
  return {sx / total, sy / total};
}

}  // namespace

XY RingCentroid(std::span<const XY> ring) {
  if (ring.empty()) return {};
  const XY o = ring[0];
  double twice = 0, sx = 0, sy = 0;
  for (size_t i = 1; i + 1 < ring.size(); ++i) {
    const XY p{ring[i].x - o.x, ring[i].y - o.y};
    const XY q{ring[i + 1].x - o.x, ring[i + 1].y - o.y};
    const double cross = p.x * q.y - q.x * p.y;
    twice += cross;
    // A triangle's centre is (0 + p + q) / 3; the division by 3 waits until the end. For the
    // square of side 2 at the origin, sx = 4 * 4 + 2 * 4 = 24, and 24 / (3 * 8) = 1. The sign of
    // the turn cancels in that quotient.
    sx += (p.x + q.x) * cross;
    sy += (p.y + q.y) * cross;
  }
  // Reached by rings of one or two points, which skip the loop, and by rings whose signed areas
  // cancel.
  if (twice == 0) return OutlineCentroid(ring);
  return {o.x + sx / (3 * twice), o.y + sy / (3 * twice)};
}

}  // namespace host::geometry
