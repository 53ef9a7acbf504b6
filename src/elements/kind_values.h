// What the element kinds read and write alike: doubles in and out of
// VARIANTs and feature rows, new points, and copies of geometries that can be
// changed without touching the geometry they were made from.
#pragma once

#include "com/com_ptr.h"
#include "framework/variant.h"
#include "host/geometry/interfaces.h"
#include "interfaces/features.h"

namespace orvo {

inline VARIANT DoubleValue(double number) {
  VARIANT value;
  value.vt = VT_R8;
  value.dblVal = number;
  return value;
}

// A value as a double; 0 when it does not convert.
inline double DoubleOf(const VARIANT& value) {
  Variant number;
  return SUCCEEDED(number.ChangeType(VT_R8, &value)) ? number.Get().dblVal : 0.0;
}

// The value of a column of the feature row as a double; 0 when it cannot be read.
inline double RowDouble(IMireloFeature* feature, LONG column) {
  Variant value;
  if (!feature || FAILED(feature->get_Value(column, value.Put()))) return 0.0;
  return DoubleOf(value.Get());
}

// A copy of `geometry` sharing its spatial reference; null when it cannot be cloned.
ComPtr<IGeometry> CloneGeometry(IGeometry* geometry);

// The object as a geometry; null when it is none.
ComPtr<IGeometry> GeometryOf(IUnknown* object);
// The spatial reference a geometry carries; null when none.
ComPtr<ISpatialReference> ReferenceOf(IGeometry* geometry);
// The object as a spatial reference; null when it is none.
ComPtr<ISpatialReference> ReferenceOf(IUnknown* object);
// A new host point at (x, y) carrying `reference`; null when none can be made.
ComPtr<IPoint> NewPoint(ISpatialReference* reference, double x, double y);

}  // namespace orvo
