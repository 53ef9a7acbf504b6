// The vertices of a path or a ring, with the measures of a measure-aware path.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/geometry/core.h"

namespace host::geometry {

class FormReader;
class FormWriter;

class Vertices {
 public:
  // How the measures are held. Distances and ratios are computed from the points
  // when asked for, and become values before the points change, so the measures
  // stay what they were when set.
  enum class Measures : uint8_t { kUnset = 0, kDistances = 1, kRatios = 2, kValues = 3 };

  std::span<const XY> points() const { return points_; }
  size_t size() const { return points_.size(); }
  bool empty() const { return points_.empty(); }

  // Every edit keeps one measure per point: new points get an unset measure.
  void Insert(size_t index, std::span<const XY> points);
  void Remove(size_t index, size_t count);
  void Update(size_t index, XY point);
  // Replaces every point; the measures become unset.
  void Assign(std::vector<XY> points);
  void Reverse();
  // Maps every point through `transform` (a callable taking and giving XY).
  template <class Transform>
  void Map(const Transform& transform) {
    FreezeMeasures();
    for (XY& p : points_)
      p = transform(p);
  }

  bool measure_aware() const { return measure_aware_; }
  // Turning awareness off drops the measures; turning it on leaves them unset.
  void SetMeasureAware(bool aware);
  // Needs a measure-aware path (else false).
  bool SetMeasuresAsDistance(bool asRatio);
  // The places whose measure is `measure`, moved `offset` to the left, without
  // repeating a place. Measures set as distances or ratios answer the one place
  // at the measure clamped to [0, length] or [0, 1] (NaN taken as 0); measure
  // values answer exactly the places that carry the measure.
  std::vector<XY> PointsAtMeasure(double measure, double offset) const;

  // Equal points, awareness and measures.
  friend bool operator==(const Vertices& a, const Vertices& b);

  // The path body of the stream form: points, awareness and measures.
  void WritePath(FormWriter& writer) const;
  bool ReadPath(FormReader& reader);
  // The ring body: points only.
  void WriteRing(FormWriter& writer) const;
  bool ReadRing(FormReader& reader);

 private:
  // Turns computed measures into values.
  void FreezeMeasures();
  std::vector<double> MeasureValues() const;

  std::vector<XY> points_;
  bool measure_aware_ = false;
  Measures measures_ = Measures::kUnset;
  std::vector<double> values_;  // one per point while measures_ is kValues
};

}  // namespace host::geometry
