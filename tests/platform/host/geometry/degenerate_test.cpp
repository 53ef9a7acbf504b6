/*
 * Sends polylines and polygons with degenerate vertices through one long chain of calls and
 * expects success from each step. The chain works on a single object per shape: it is projected,
 * moved and rotated, then measured as a curve or as an area, and saved last. Later steps therefore
 * meet the coordinates that earlier ones left behind. Results are judged by their HRESULT and not
 * by their numbers.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "com/stream.h"
#include "geometry_fixtures.h"

namespace {

using namespace geometry_test;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Every operation that computes with coordinates, on paths and rings that are
// empty, of length 0, or hold coordinates that are not finite: each answers
// without a fault and without looping.
TEST(DegenerateGeometry, EveryOperationAnswers) {
  // No point, one point, three equal points of length 0, one NaN among finite points, infinities
  // of both signs, and nothing but NaN.
  const std::vector<std::vector<Pt>> shapes = {
      {},
      {{1, 1}},
      {{1, 1}, {1, 1}, {1, 1}},
      {{0, 0}, {NAN, 1}, {2, 2}},
      {{0, 0}, {kInf, 1}, {2, -kInf}},
      {{NAN, NAN}, {NAN, NAN}},
  };
  // The two transforms differ, so that Project has coordinates to convert.
  auto a = MakeAffine(u"a", {2, 0, 1, 0, 2, 1});
  auto b = MakeAffine(u"b", {0, 1, 0, -1, 0, 0});
  // With one coordinate NaN this point counts as empty, and Rotate must still accept it as a
  // centre.
  auto origin = MakePoint(NAN, 3);
  for (const CLSID* clsid : {&CLSID_Polyline, &CLSID_Polygon}) {
    for (const auto& shape : shapes) {
      auto path = MakePath(shape, *clsid);
      auto geometry = As<IGeometry>(path.Get());
      geometry->putref_SpatialReference(a.Get());
      EXPECT_EQ(geometry->Project(b.Get()), S_OK);
      ComPtr<IEnvelope> envelope;
      EXPECT_EQ(geometry->get_Envelope(envelope.Put()), S_OK);
      EXPECT_EQ(envelope->Project(a.Get()), S_OK);
      auto transform = As<ITransform2D>(path.Get());
      // Adding infinity and NaN leaves no finite coordinate, so the steps below also run on
      // non-finite values for the shapes that began as ordinary points.
      EXPECT_EQ(transform->Move(kInf, NAN), S_OK);
      EXPECT_EQ(transform->Rotate(origin.Get(), kInf), S_OK);
      // A polygon does not answer ICurve. The member As gives null for that, where the free As
      // would record a test failure.
      if (auto curve = path.As<ICurve>()) {
        double length = 0;
        EXPECT_EQ(curve->get_Length(&length), S_OK);
        for (VARIANT_BOOL asRatio : {VARIANT_FALSE, VARIANT_TRUE}) {
          ComPtr<ICurve> piece;
          EXPECT_EQ(curve->GetSubcurve(NAN, kInf, asRatio, piece.Put()), S_OK);
          As<IMeasureAware>(curve.Get())->put_MeasureAware(VARIANT_TRUE);
          auto segmentation = As<IMeasureSegmentation>(curve.Get());
          EXPECT_EQ(segmentation->SetMeasuresAsDistance(asRatio), S_OK);
          ComPtr<IPointCollection> found;
          EXPECT_EQ(segmentation->GetPointsAtMeasure(kInf, NAN, found.Put()), S_OK);
          EXPECT_EQ(segmentation->GetPointsAtMeasure(0, kInf, found.Put()), S_OK);
        }
      } else {
        double area = 0;
        ComPtr<IPoint> centroid;
        EXPECT_EQ(As<IArea>(path.Get())->get_Area(&area), S_OK);
        EXPECT_EQ(As<IArea>(path.Get())->get_Centroid(centroid.Put()), S_OK);
      }
      ComPtr<IStream> stream;
      // Null asks for a new memory block, and TRUE lets the stream free it on its last release.
      ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
      EXPECT_EQ(As<IPersistStream>(path.Get())->Save(stream.Get(), TRUE), S_OK);
    }
  }
}

}  // namespace
