/*
 * Gathers the bounds of the vertices and derives the view from them. ViewOf picks one scale, the
 * longer side or, for an extent without size, the magnitude of its place, and takes margin, dot
 * radius and stroke width as fixed fractions of it.
 */
#include "picture_view.h"

#include <algorithm>
#include <cmath>

namespace host::picture {

namespace {

constexpr double kMarginOfSide = 0.02;
constexpr double kDotRadiusOfSide = 1.0 / 300;
constexpr double kStrokeWidthOfSide = 1.0 / 800;

// The scale of an extent without size: its place's magnitude, so the square
// around it is wider than the precision of its coordinates, and at least 1.
double ScaleOfPlace(const Extent& extent) {
  if (extent.IsEmpty()) return 1;
  const double magnitude = std::max({std::abs(extent.XMin()), std::abs(extent.YMin()),
                                     std::abs(extent.XMax()), std::abs(extent.YMax())});
  return std::max(1.0, magnitude);
}

// The side's share of the long side's pixels, rounded: a side of 4 beside a longer one of 104
// gives 1200 * 4 / 104 = 46.15, so 46.
int Pixels(double side, double longerSide) {
  return std::max(1, static_cast<int>(std::lround(kLongSidePixels * side / longerSide)));
}

}  // namespace

void Extent::Add(const Vertex& vertex) {
  xMin_ = std::min(xMin_, vertex.x);
  yMin_ = std::min(yMin_, vertex.y);
  xMax_ = std::max(xMax_, vertex.x);
  yMax_ = std::max(yMax_, vertex.y);
}

transit::Status ViewOf(const Extent& extent, PictureView* view) {
  const double xMin = extent.IsEmpty() ? 0 : extent.XMin();
  const double yMin = extent.IsEmpty() ? 0 : extent.YMin();
  const double xMax = extent.IsEmpty() ? 0 : extent.XMax();
  const double yMax = extent.IsEmpty() ? 0 : extent.YMax();
  const double side = std::max(xMax - xMin, yMax - yMin);
  // A single point at (500, 200) has side 0 and takes scale 500; the margin is then 10 and the
  // view a square 20 wide.
  const double scale = side > 0 ? side : ScaleOfPlace(extent);
  const double margin = scale * kMarginOfSide;
  view->left = xMin - margin;
  view->top = -(yMax + margin);
  view->width = (xMax - xMin) + 2 * margin;
  view->height = (yMax - yMin) + 2 * margin;
  view->dotRadius = scale * kDotRadiusOfSide;
  view->strokeWidth = scale * kStrokeWidthOfSide;
  const double longer = std::max(view->width, view->height);
  // Subtracting huge bounds can overflow to infinity. This must come before Pixels, as lround has
  // no defined result for a ratio that is not finite.
  if (!std::isfinite(view->left) || !std::isfinite(view->top) || !std::isfinite(longer)) {
    return transit::Status::Failed("the picture's extent is too large to be written in numbers");
  }
  view->widthPixels = Pixels(view->width, longer);
  view->heightPixels = Pixels(view->height, longer);
  return transit::Status::Ok();
}

}  // namespace host::picture
