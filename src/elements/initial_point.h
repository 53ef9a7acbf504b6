// InitialPoint: where a node or a drawing was first placed.
#pragma once

namespace orvo::point_parts {

// The initial point of a node or a drawing: the coordinates its position
// attributes or SetPoint gave, kept until they are stored into its record.
// Only the coordinates are ever read, so no point object is kept per element.
struct InitialPoint {
  bool isSet = false;
  double x = 0;
  double y = 0;

  void Set(double newX, double newY) {
    isSet = true;
    x = newX;
    y = newY;
  }
  void Reset() { *this = InitialPoint(); }
};

}  // namespace orvo::point_parts
