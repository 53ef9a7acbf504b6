/*
 * Keeps a list of points and, for a measure-aware path, its measures in step through edits, copies
 * and the stream form. Measures set as distances or ratios hold no numbers; MeasureValues works
 * them out from the current points. Edits that keep existing points therefore call FreezeMeasures
 * first, which stores those numbers as values, and then change the points. Assign and Reset
 * replace the whole list and unset the measures instead. measures_ is null exactly while the path
 * is not measure-aware.
 */
#include "host/geometry/vertices.h"

#include <algorithm>
#include <limits>

#include "host/geometry/stream_form.h"

namespace host::geometry {

namespace {

// IPointCollection counts and indexes points with LONG, so a longer list could not be addressed.
constexpr uint32_t kMaxPoints = std::numeric_limits<int32_t>::max();

// The direction of the segment leaving vertex i, or arriving at the last one.
XY DirectionAt(std::span<const XY> points, size_t i) {
  if (points.size() < 2) return {0, 0};
  // No segment leaves the last vertex: of 3 points, i = 2 takes the segment from 1 to 2.
  const size_t from = i + 1 < points.size() ? i : i - 1;
  return {points[from + 1].x - points[from].x, points[from + 1].y - points[from].y};
}

}  // namespace

Vertices::Vertices(const Vertices& other)
    : points_(other.points_),
      measures_(other.measures_ ? std::make_unique<MeasureState>(*other.measures_) : nullptr) {}

Vertices& Vertices::operator=(const Vertices& other) {
  if (this == &other) return *this;
  auto measures = other.measures_ ? std::make_unique<MeasureState>(*other.measures_) : nullptr;
  points_ = other.points_;  // as they were, should it fail
  measures_ = std::move(measures);
  return *this;
}

// index may be at most size(). The values grow before the points and shrink back if the points
// cannot follow, so a failed insert still leaves one value per point.
void Vertices::Insert(size_t index, std::span<const XY> points) {
  FreezeMeasures();
  if (measure_kind() == Measures::kValues) {
    auto& values = measures_->values;
    values.insert(values.begin() + static_cast<ptrdiff_t>(index), points.size(), kNaN);
  }
  try {
    points_.Insert(index, points);
  } catch (...) {
    if (measure_kind() == Measures::kValues) {
      auto& values = measures_->values;
      const auto first = values.begin() + static_cast<ptrdiff_t>(index);
      values.erase(first, first + static_cast<ptrdiff_t>(points.size()));
    }
    throw;
  }
}

// The range must lie within the list; nothing here checks it. Freezing has to come before the
// erase, or distances would be computed along the shortened path.
void Vertices::Remove(size_t index, size_t count) {
  FreezeMeasures();
  points_.Erase(index, count);
  if (measure_kind() == Measures::kValues) {
    auto& values = measures_->values;
    const auto first = values.begin() + static_cast<ptrdiff_t>(index);
    values.erase(first, first + static_cast<ptrdiff_t>(count));
  }
}

void Vertices::Update(size_t index, XY point) {
  FreezeMeasures();
  points_.view()[index] = point;
}

void Vertices::Assign(std::span<const XY> points) {
  // The old points are given up before the copy, so the argument must not be a view of this
  // object's own points.
  const std::span<XY> reset = Reset(points.size());
  std::copy(points.begin(), points.end(), reset.begin());
}

std::span<XY> Vertices::Reset(size_t count) {
  const std::span<XY> reset = points_.Reset(count);
  UnsetMeasures();
  return reset;
}

void Vertices::Reverse() {
  // With distances 0, 5, 15 the reversed path must carry 15, 5, 0. Computed after the reversal
  // they would be 0, 10, 15, hence the freeze first.
  FreezeMeasures();
  const std::span<XY> points = points_.view();
  std::reverse(points.begin(), points.end());
  if (measures_) std::reverse(measures_->values.begin(), measures_->values.end());
}

void Vertices::SetMeasureAware(bool aware) {
  if (!aware) {
    measures_.reset();
  } else if (!measures_) {
    measures_ = std::make_unique<MeasureState>();
  }
}

bool Vertices::SetMeasuresAsDistance(bool asRatio) {
  if (!measures_) return false;
  measures_->kind = asRatio ? Measures::kRatios : Measures::kDistances;
  measures_->values.clear();
  return true;
}

void Vertices::UnsetMeasures() {
  if (!measures_) return;
  measures_->kind = Measures::kUnset;
  measures_->values.clear();
}

std::vector<XY> Vertices::PointsAtMeasure(double measure, double offset) const {
  std::vector<XY> found;
  // A place can be reached twice, for instance where a path returns to a vertex with the same
  // measure, so it is added only when no equal point was found before.
  auto add = [&](const PathPlace& place) {
    const XY p = OffsetToLeft(place, offset);
    auto same = [&](XY q) { return SamePoint(p, q); };
    if (std::none_of(found.begin(), found.end(), same)) found.push_back(p);
  };
  const std::span<const XY> points = points_.view();
  switch (measure_kind()) {
    case Measures::kUnset:
      break;
    case Measures::kDistances:
      if (const auto place = PlaceAtDistance(points, measure)) add(*place);
      break;
    case Measures::kRatios: {
      // NaN fails the comparison and becomes 0, as negative measures do; 1.5 becomes 1.
      const double ratio = measure > 0 ? std::min(measure, 1.0) : 0;
      if (const auto place = PlaceAtDistance(points, ratio * PathLength(points))) add(*place);
      break;
    }
    case Measures::kValues: {
      const std::vector<double>& values = measures_->values;
      for (size_t i = 0; i < points.size(); ++i) {
        if (values[i] == measure) add({points[i], DirectionAt(points, i)});
        // The last vertex has no following one, so values[i + 1] must not be read.
        if (i + 1 == points.size()) break;
        const double a = values[i], b = values[i + 1];
        // Strict on both sides: a measure equal to a vertex's value was handled above, a == b
        // never reaches the division, and NaN ends match nothing. With a = 10, b = 20 and measure
        // 15 the place is halfway.
        if ((a < measure && measure < b) || (b < measure && measure < a)) {
          add({Lerp(points[i], points[i + 1], (measure - a) / (b - a)), DirectionAt(points, i)});
        }
      }
      break;
    }
  }
  return found;
}

bool operator==(const Vertices& a, const Vertices& b) {
  return a.measure_aware() == b.measure_aware() && SamePoints(a.points(), b.points()) &&
         SameValues(a.MeasureValues(), b.MeasureValues());
}

void Vertices::FreezeMeasures() {
  const Measures kind = measure_kind();
  if (kind != Measures::kDistances && kind != Measures::kRatios) return;
  // MeasureValues looks at the kind, so the values must be computed before the kind changes.
  measures_->values = MeasureValues();
  measures_->kind = Measures::kValues;
}

std::vector<double> Vertices::MeasureValues() const {
  switch (measure_kind()) {
    case Measures::kUnset:
      return std::vector<double>(points_.size(), kNaN);
    case Measures::kDistances:
      return CumulativeDistances(points());
    case Measures::kRatios: {
      std::vector<double> values = CumulativeDistances(points());
      const double length = values.empty() ? 0 : values.back();
      for (double& v : values)
        v = length == 0 ? 0 : v / length;
      return values;
    }
    case Measures::kValues:
      break;
  }
  return measures_->values;
}

void Vertices::WritePath(FormWriter& writer) const {
  writer.WritePoints(points());
  writer.WriteU8(measure_aware() ? 1 : 0);
  // A path that is not measure-aware yields kUnset and so writes 0, the only kind ReadPath accepts
  // with awareness 0.
  writer.WriteU8(static_cast<uint8_t>(measure_kind()));
  if (measure_kind() == Measures::kValues) {
    for (double v : measures_->values)
      writer.WriteDouble(v);
  }
}

bool Vertices::ReadPath(FormReader& reader) {
  // Everything is read into a separate object and moved over at the end, so a refused form leaves
  // this one unchanged.
  Vertices read;
  uint8_t aware = 0, measures = 0;
  if (!read.ReadRing(reader) || !reader.ReadU8(&aware) || !reader.ReadU8(&measures)) return false;
  if (aware > 1 || measures > static_cast<uint8_t>(Measures::kValues)) return false;
  if (aware == 0 && measures != 0) return false;
  read.SetMeasureAware(aware == 1);
  if (read.measures_) {
    read.measures_->kind = static_cast<Measures>(measures);
    // The form stores no count for the values; it is the number of points just read.
    if (read.measures_->kind == Measures::kValues &&
        !reader.ReadDoubles(static_cast<uint32_t>(read.size()), &read.measures_->values)) {
      return false;
    }
  }
  *this = std::move(read);
  return true;
}

void Vertices::WriteRing(FormWriter& writer) const {
  writer.WritePoints(points());
}

bool Vertices::ReadRing(FormReader& reader) {
  uint32_t count = 0;
  std::vector<XY> points;
  if (!reader.ReadU32(&count) || count > kMaxPoints || !reader.ReadPoints(count, &points)) {
    return false;
  }
  // Reached only after the whole list was read, so a failed read keeps the old points and
  // measures.
  Assign(points);
  measures_.reset();
  return true;
}

}  // namespace host::geometry
