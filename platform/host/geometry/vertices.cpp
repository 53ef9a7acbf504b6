#include "host/geometry/vertices.h"

#include <algorithm>
#include <limits>

#include "host/geometry/stream_form.h"

namespace host::geometry {

namespace {

constexpr uint32_t kMaxPoints = std::numeric_limits<int32_t>::max();

// The direction of the segment leaving vertex i, or arriving at the last one.
XY DirectionAt(std::span<const XY> points, size_t i) {
  if (points.size() < 2) return {0, 0};
  const size_t from = i + 1 < points.size() ? i : i - 1;
  return {points[from + 1].x - points[from].x, points[from + 1].y - points[from].y};
}

}  // namespace

void Vertices::Insert(size_t index, std::span<const XY> points) {
  FreezeMeasures();
  points_.insert(points_.begin() + static_cast<ptrdiff_t>(index), points.begin(), points.end());
  if (measures_ == Measures::kValues) {
    values_.insert(values_.begin() + static_cast<ptrdiff_t>(index), points.size(), kNaN);
  }
}

void Vertices::Remove(size_t index, size_t count) {
  FreezeMeasures();
  const auto first = static_cast<ptrdiff_t>(index);
  const auto last = static_cast<ptrdiff_t>(index + count);
  points_.erase(points_.begin() + first, points_.begin() + last);
  if (measures_ == Measures::kValues)
    values_.erase(values_.begin() + first, values_.begin() + last);
}

void Vertices::Update(size_t index, XY point) {
  FreezeMeasures();
  points_[index] = point;
}

void Vertices::Assign(std::vector<XY> points) {
  points_ = std::move(points);
  measures_ = Measures::kUnset;
  values_.clear();
}

void Vertices::Reverse() {
  FreezeMeasures();
  std::reverse(points_.begin(), points_.end());
  std::reverse(values_.begin(), values_.end());
}

void Vertices::SetMeasureAware(bool aware) {
  measure_aware_ = aware;
  if (!aware) {
    measures_ = Measures::kUnset;
    values_.clear();
  }
}

bool Vertices::SetMeasuresAsDistance(bool asRatio) {
  if (!measure_aware_) return false;
  measures_ = asRatio ? Measures::kRatios : Measures::kDistances;
  values_.clear();
  return true;
}

std::vector<XY> Vertices::PointsAtMeasure(double measure, double offset) const {
  std::vector<XY> found;
  auto add = [&](const PathPlace& place) {
    const XY p = OffsetToLeft(place, offset);
    auto same = [&](XY q) { return SamePoint(p, q); };
    if (std::none_of(found.begin(), found.end(), same)) found.push_back(p);
  };
  switch (measures_) {
    case Measures::kUnset:
      break;
    case Measures::kDistances:
      if (const auto place = PlaceAtDistance(points_, measure)) add(*place);
      break;
    case Measures::kRatios: {
      const double ratio = measure > 0 ? std::min(measure, 1.0) : 0;
      if (const auto place = PlaceAtDistance(points_, ratio * PathLength(points_))) add(*place);
      break;
    }
    case Measures::kValues:
      for (size_t i = 0; i < points_.size(); ++i) {
        if (values_[i] == measure) add({points_[i], DirectionAt(points_, i)});
        if (i + 1 == points_.size()) break;
        const double a = values_[i], b = values_[i + 1];
        if ((a < measure && measure < b) || (b < measure && measure < a)) {
          add({Lerp(points_[i], points_[i + 1], (measure - a) / (b - a)), DirectionAt(points_, i)});
        }
      }
      break;
  }
  return found;
}

bool operator==(const Vertices& a, const Vertices& b) {
  return a.measure_aware_ == b.measure_aware_ && SamePoints(a.points_, b.points_) &&
         SameValues(a.MeasureValues(), b.MeasureValues());
}

void Vertices::FreezeMeasures() {
  if (measures_ != Measures::kDistances && measures_ != Measures::kRatios) return;
  values_ = MeasureValues();
  measures_ = Measures::kValues;
}

std::vector<double> Vertices::MeasureValues() const {
  switch (measures_) {
    case Measures::kUnset:
      return std::vector<double>(points_.size(), kNaN);
    case Measures::kDistances:
      return CumulativeDistances(points_);
    case Measures::kRatios: {
      std::vector<double> values = CumulativeDistances(points_);
      const double length = values.empty() ? 0 : values.back();
      for (double& v : values)
        v = length == 0 ? 0 : v / length;
      return values;
    }
    case Measures::kValues:
      break;
  }
  return values_;
}

void Vertices::WritePath(FormWriter& writer) const {
  writer.WritePoints(points_);
  writer.WriteU8(measure_aware_ ? 1 : 0);
  writer.WriteU8(static_cast<uint8_t>(measures_));
  if (measures_ == Measures::kValues) {
    for (double v : values_)
      writer.WriteDouble(v);
  }
}

bool Vertices::ReadPath(FormReader& reader) {
  Vertices read;
  uint8_t aware = 0, measures = 0;
  if (!read.ReadRing(reader) || !reader.ReadU8(&aware) || !reader.ReadU8(&measures)) return false;
  if (aware > 1 || measures > static_cast<uint8_t>(Measures::kValues)) return false;
  if (aware == 0 && measures != 0) return false;
  read.measure_aware_ = aware == 1;
  read.measures_ = static_cast<Measures>(measures);
  if (read.measures_ == Measures::kValues &&
      !reader.ReadDoubles(static_cast<uint32_t>(read.points_.size()), &read.values_)) {
    return false;
  }
  *this = std::move(read);
  return true;
}

void Vertices::WriteRing(FormWriter& writer) const {
  writer.WritePoints(points_);
}

bool Vertices::ReadRing(FormReader& reader) {
  uint32_t count = 0;
  std::vector<XY> points;
  if (!reader.ReadU32(&count) || count > kMaxPoints || !reader.ReadPoints(count, &points)) {
    return false;
  }
  Assign(std::move(points));
  measure_aware_ = false;
  return true;
}

}  // namespace host::geometry
