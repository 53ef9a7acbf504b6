// The vertices of a path or a ring, with the measures of a measure-aware path.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/geometry/core.h"
#include "host/geometry/point_store.h"

namespace host::geometry {

class FormReader;
class FormWriter;

class Vertices {
 public:
  // How the measures are held. Distances and ratios are computed from the points
  // when asked for, and become values before the points change, so the measures
  // stay what they were when set.
  enum class Measures : uint8_t { kUnset = 0, kDistances = 1, kRatios = 2, kValues = 3 };

  Vertices() = default;
  Vertices(const Vertices& other);
  Vertices(Vertices&&) noexcept = default;
  Vertices& operator=(const Vertices& other);
  Vertices& operator=(Vertices&&) noexcept = default;
  ~Vertices() = default;

  std::span<const XY> points() const { return points_.view(); }
  size_t size() const { return points_.size(); }
  bool empty() const { return points_.empty(); }

  // Every edit keeps one measure per point: new points get an unset measure.
  void Insert(size_t index, std::span<const XY> points);
  void Remove(size_t index, size_t count);
  void Update(size_t index, XY point);
  // Replaces every point; the measures become unset.
  void Assign(std::span<const XY> points);
  // Replaces every point by `count` points for the caller to fill; the
  // measures become unset.
  std::span<XY> Reset(size_t count);
  void Reverse();
  // Maps every point through `transform` (a callable taking and giving XY).
  template <class Transform>
  void Map(const Transform& transform) {
    FreezeMeasures();
    for (XY& p : points_.view())
      p = transform(p);
  }

  bool measure_aware() const { return measures_ != nullptr; }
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
  // What a measure-aware path holds besides its points; a path that is not
  // measure-aware, as nearly all are, carries none.
  struct MeasureState {
    Measures kind = Measures::kUnset;
    std::vector<double> values;  // one per point while kind is kValues
  };

  Measures measure_kind() const { return measures_ ? measures_->kind : Measures::kUnset; }
  // Turns computed measures into values.
  void FreezeMeasures();
  std::vector<double> MeasureValues() const;
  void UnsetMeasures();

  PointStore points_;
  std::unique_ptr<MeasureState> measures_;  // set while the path is measure-aware
};

}  // namespace host::geometry
