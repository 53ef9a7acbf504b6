// A bare collection of points: the answer of a query for the points at a measure.
#pragma once

#include <vector>

#include "com/com_object.h"
#include "host/geometry/interfaces.h"
#include "host/geometry/vertices.h"

namespace host::geometry {

class PointList final : public com::Object<PointList, IPointCollection> {
 public:
  HRESULT get_PointCount(LONG* count) override;
  HRESULT get_Point(LONG index, IPoint** point) override;
  HRESULT QueryPoint(LONG index, IPoint* point) override;
  HRESULT UpdatePoint(LONG index, IPoint* point) override;
  HRESULT AddPoint(IPoint* point, LONG before) override;
  HRESULT InsertPointCollection(LONG index, IPointCollection* points) override;
  HRESULT AddPointCollection(IPointCollection* points) override;
  HRESULT RemovePoints(LONG index, LONG count) override;
  HRESULT SetPoints(LONG count, const double* xy) override;

 private:
  friend HRESULT MakePointList(std::vector<XY> points, ISpatialReference* reference,
                               IPointCollection** list);

  Vertices vertices_;
  ComPtr<ISpatialReference> reference_;  // given to the points handed out
};

HRESULT MakePointList(std::vector<XY> points, ISpatialReference* reference,
                      IPointCollection** list);

}  // namespace host::geometry
