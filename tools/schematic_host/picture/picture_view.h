// Where the picture looks: the extent of everything drawn, with a margin, in
// the picture's own coordinates, whose y grows downwards (the map's y turned
// over), and the sizes of its dots and strokes, which follow the extent so the
// picture looks the same at every scale.
#pragma once

#include <limits>

#include "feature_shape.h"
#include "transit/status.h"

namespace host::picture {

// The bounds of the vertices added so far.
class Extent {
 public:
  void Add(const Vertex& vertex);
  bool IsEmpty() const { return xMin_ > xMax_; }
  double XMin() const { return xMin_; }
  double YMin() const { return yMin_; }
  double XMax() const { return xMax_; }
  double YMax() const { return yMax_; }

 private:
  double xMin_ = std::numeric_limits<double>::infinity();
  double yMin_ = std::numeric_limits<double>::infinity();
  double xMax_ = -std::numeric_limits<double>::infinity();
  double yMax_ = -std::numeric_limits<double>::infinity();
};

struct PictureView {
  // The viewBox: left, top, width and height, in picture coordinates.
  double left = 0, top = 0, width = 1, height = 1;
  // The size on screen, in pixels: the longer side kLongSidePixels.
  int widthPixels = 0, heightPixels = 0;
  double dotRadius = 0;
  double strokeWidth = 0;
};

inline constexpr int kLongSidePixels = 1200;

// A vertex in picture coordinates.
inline Vertex ToPicture(const Vertex& vertex) {
  return {vertex.x, -vertex.y};
}

// The view of `extent`: a margin of 2% of its longer side around it; an extent
// without size (one place, or nothing drawn) gets a square around its place.
// Fails when the view cannot be written in numbers (an extent near the largest
// doubles).
transit::Status ViewOf(const Extent& extent, PictureView* view);

}  // namespace host::picture
