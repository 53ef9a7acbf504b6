// Plain two-dimensional computations shared by every geometry class.
//
// Nothing here knows COM: the classes keep their coordinates in these types and
// call these functions. Distances along a path are summed segment by segment from
// its first point, always in the same order, so that every function finds the
// same cumulative distance at a vertex. No function loops on, or indexes with, a
// value computed from coordinates, so NaN and infinite coordinates give NaN or
// infinite results and never a fault.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace host::geometry {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct XY {
  double x = kNaN;
  double y = kNaN;
};

// Equal coordinates, NaN matching NaN.
bool SameCoordinate(double a, double b);
bool SamePoint(XY a, XY b);
bool SamePoints(std::span<const XY> a, std::span<const XY> b);
bool SameValues(std::span<const double> a, std::span<const double> b);

inline XY Lerp(XY a, XY b, double t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

inline double Distance(XY a, XY b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// x' = a x + b y + c, y' = d x + e y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;

  XY operator()(XY p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }
  // This transform followed by `next`.
  Affine Then(const Affine& next) const;
  // None when the transform cannot be inverted.
  std::optional<Affine> Inverse() const;
  bool IsFinite() const;
  friend bool operator==(const Affine&, const Affine&) = default;
};

struct Translation {
  double dx = 0, dy = 0;
  XY operator()(XY p) const { return {p.x + dx, p.y + dy}; }
};

// Turns about an origin, counter-clockwise; the offset from the origin is turned,
// which keeps far-away coordinates exact.
struct Rotation {
  Rotation(XY origin, double angle);
  XY operator()(XY p) const;

 private:
  XY origin_;
  double cos_, sin_;
};

// Bounds of a set of points; points with a NaN coordinate are left out.
struct Bounds {
  double xmin = kNaN, ymin = kNaN, xmax = kNaN, ymax = kNaN;

  bool IsEmpty() const { return !(xmin <= xmax && ymin <= ymax); }
  void Include(XY p);
};

Bounds BoundsOf(std::span<const XY> points);

// A place on a path and the direction of the segment it lies on ((0, 0) when that
// segment has no length, or the path has a single point).
struct PathPlace {
  XY point;
  XY direction;
};

double PathLength(std::span<const XY> path);

// The distance of each vertex from the first; empty for an empty path.
std::vector<double> CumulativeDistances(std::span<const XY> path);

// The place at `distance` from the first point, the distance clamped to
// [0, length] (NaN taken as 0); none for an empty path. A distance that is that
// of a vertex gives that vertex exactly. Walks the path no further than needed.
std::optional<PathPlace> PlaceAtDistance(std::span<const XY> path, double distance);

// The point of PlaceAtDistance; NaN coordinates for an empty path.
XY PointAtDistance(std::span<const XY> path, double distance);

// The piece of the path between distances `from` and `to`, given in either
// order: the points at both ends and every vertex strictly between them.
// Distances are clamped to [0, length] (NaN taken as 0) before they are put in
// order. A path with a single point gives two
// copies of it; an empty path an empty piece. Walks the path once, no further
// than needed.
void SubPath(std::span<const XY> path, double from, double to, std::vector<XY>* piece);

// The point `offset` to the left of `place` across the direction of its segment;
// the place itself when that segment has no direction.
XY OffsetToLeft(const PathPlace& place, double offset);

// A ring closes from its last point to its first.
// The enclosed area, whichever way the ring turns.
double RingArea(std::span<const XY> ring);
// The centre of mass of the enclosed surface; for a ring without area, the
// middle of its outline weighted by length; for an outline of length 0, its
// first point; NaN coordinates for an empty ring.
XY RingCentroid(std::span<const XY> ring);

}  // namespace host::geometry
