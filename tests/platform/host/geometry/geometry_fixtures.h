// Small builders and readers shared by the geometry tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "host/geometry/interfaces.h"

namespace geometry_test {

struct Pt {
  double x;
  double y;
};

// Used by the gtest messages of the tests and by SamePoints to print coordinates.
inline std::ostream& operator<<(std::ostream& os, const Pt& p) {
  return os << "(" << p.x << ", " << p.y << ")";
}

// A new object of `clsid`, created through the class table, as I.
template <class I>
ComPtr<I> Create(const CLSID& clsid) {
  ComPtr<I> object;
  // A failure is recorded and the pointer is returned all the same, so a caller that can't go on
  // without the object asserts on it.
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, object.PutVoid()), S_OK);
  return object;
}

// For interfaces the object must have: a refusal is recorded as a test failure. Where a refusal is
// a valid answer, the tests use the member As of ComPtr and check for null.
template <class I>
ComPtr<I> As(IUnknown* object) {
  ComPtr<I> result;
  EXPECT_EQ(QueryInterfaceAs(object, &result), S_OK);
  return result;
}

inline ComPtr<IPoint> MakePoint(double x, double y) {
  auto point = Create<IPoint>(CLSID_Point);
  point->PutCoords(x, y);
  return point;
}

// A polyline (or polygon, with its class) through the given points.
inline ComPtr<IPointCollection> MakePath(const std::vector<Pt>& points,
                                         const CLSID& clsid = CLSID_Polyline) {
  auto path = Create<IPointCollection>(clsid);
  // SetPoints takes one flat array of x and y in turn: {{1, 2}, {3, 4}} becomes 1, 2, 3, 4. The
  // count passed with it is of points (2), not of numbers (4). An empty list passes a count of 0.
  std::vector<double> xy;
  for (const Pt& p : points) {
    xy.push_back(p.x);
    xy.push_back(p.y);
  }
  EXPECT_EQ(path->SetPoints(static_cast<LONG>(points.size()), xy.data()), S_OK);
  return path;
}

inline Pt CoordsOf(IPoint* point) {
  // Starts as NaN so that a coordinate left unwritten is not taken for a real 0.
  Pt p{NAN, NAN};
  EXPECT_EQ(point->QueryCoords(&p.x, &p.y), S_OK);
  return p;
}

// Reads the points back one at a time by index, so the result has the order of the collection. The
// object must answer IPointCollection, which a single point does not.
inline std::vector<Pt> PointsOf(IUnknown* object) {
  auto points = As<IPointCollection>(object);
  std::vector<Pt> result;
  LONG count = 0;
  EXPECT_EQ(points->get_PointCount(&count), S_OK);
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IPoint> point;
    EXPECT_EQ(points->get_Point(i, point.Put()), S_OK);
    result.push_back(CoordsOf(point.Get()));
  }
  return result;
}

// An affine reference named `name` with the transform t to the common frame.
inline ComPtr<ISpatialReference> MakeAffine(const char16_t* name, std::vector<double> t) {
  // Define receives a bare pointer without a length, so t must hold every number it reads; the
  // tests here pass six.
  auto reference = Create<ISpatialReference>(CLSID_AffineCoordinateSystem);
  BString text(name);
  EXPECT_EQ(As<IAffineCoordinateSystem>(reference.Get())->Define(text.Get(), t.data()), S_OK);
  return reference;
}

inline ComPtr<ISpatialReference> MakeGeographic() {
  return Create<ISpatialReference>(CLSID_GeographicCoordinateSystem);
}

// True when both coordinates match within `tolerance` (NaN matching NaN).
inline bool Near(Pt a, Pt b, double tolerance = 1e-12) {
  auto near = [&](double u, double v) {
    // The test u == v is there for infinities: the difference of two equal ones is NaN, which no
    // tolerance admits. The tolerance is absolute and does not grow with the coordinates.
    return (std::isnan(u) && std::isnan(v)) || u == v || std::abs(u - v) <= tolerance;
  };
  return near(a.x, b.x) && near(a.y, b.y);
}

inline ::testing::AssertionResult SamePoints(const std::vector<Pt>& actual,
                                             const std::vector<Pt>& expected,
                                             double tolerance = 1e-12) {
  // Lists of different length differ at once. The loop then does not start, which keeps
  // expected[i] in range.
  bool same = actual.size() == expected.size();
  for (size_t i = 0; same && i < actual.size(); ++i)
    same = Near(actual[i], expected[i], tolerance);
  if (same) return ::testing::AssertionSuccess();
  // The failure carries both lists in full, so EXPECT_TRUE around this call prints them.
  auto failure = ::testing::AssertionFailure() << "got";
  for (const Pt& p : actual)
    failure << " " << p;
  failure << ", expected";
  for (const Pt& p : expected)
    failure << " " << p;
  return failure;
}

}  // namespace geometry_test
