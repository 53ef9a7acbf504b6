// What the picture draws of a feature: the vertices of its shape, read through
// the host's geometry interfaces into a buffer the caller reuses, so that a
// walk over a class holds one feature's vertices at a time.
#pragma once

#include <vector>

#include "com/com_ptr.h"
#include "com/types.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geometry/interfaces.h"

namespace host::picture {

struct Vertex {
  double x = 0;
  double y = 0;
};

class FeatureShapeReader {
 public:
  // Fills `vertices` with the point of a point shape or the path of a
  // polyline's. A feature that cannot be drawn (no shape, an empty one, another
  // kind of shape, a vertex that is not finite) leaves it empty; only a failing
  // host call fails.
  HRESULT Read(IFeature* feature, std::vector<Vertex>* vertices);

 private:
  HRESULT ReadPath(IPointCollection* path, std::vector<Vertex>* vertices);

  ComPtr<IPoint> scratch_;  // each vertex of a path is read into it
};

}  // namespace host::picture
