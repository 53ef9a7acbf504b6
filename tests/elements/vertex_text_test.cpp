// The vertex text of links: what it reads, what it refuses, and the text the
// helper library writes read back to the same vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/text.h"
#include "elements/vertex_text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "helpers/link_points.h"
#include "support/comma_locale.h"

namespace orvo::testing {
namespace {

struct VertexCase {
  std::u16string text;
  HRESULT result;
  std::vector<double> xy;
};

void PrintTo(const VertexCase& c, std::ostream* os) {
  *os << '"' << com::Utf16ToUtf8(c.text) << '"';
}

class VertexTextTest : public ::testing::TestWithParam<VertexCase> {};

TEST_P(VertexTextTest, ReadsThePairsTheTextHolds) {
  const VertexCase& c = GetParam();
  std::vector<double> xy{99};
  EXPECT_EQ(ParseVertexText(c.text, &xy), c.result);
  EXPECT_EQ(xy, c.xy);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VertexTextTest,
    ::testing::Values(
        VertexCase{u"2;10.5;20;11.5;21;", S_OK, {10.5, 20, 11.5, 21}},
        VertexCase{u"0;", S_OK, {}}, VertexCase{u"", S_OK, {}}, VertexCase{u"12", S_OK, {}},
        VertexCase{u";1;2;", S_OK, {}},
        // A pair counts only when both its fields are there.
        VertexCase{u"3;1;2;3;4;", S_OK, {1, 2, 3, 4}},
        // The last announced y may lack its ";", and then is the rest of the text.
        VertexCase{u"3;1;2;3;4;5;6", S_OK, {1, 2, 3, 4, 5, 6}},
        // Earlier, a y without ";" ends the list.
        VertexCase{u"3;1;2;3;4", S_OK, {1, 2}},
        VertexCase{u"2;1;2;3", S_OK, {1, 2}},
        // Empty fields keep the previous pair's value, 0 for the first.
        VertexCase{u"3;;;5;;;7;", S_OK, {0, 0, 5, 0, 5, 7}},
        // More pairs than announced are not read.
        VertexCase{u"1;1;2;3;4;", S_OK, {1, 2}},
        VertexCase{u"-1;1;2;", E_FAIL, {}},
        VertexCase{u"2147483647;1;2;", S_OK, {1, 2}},
        // A decimal comma is no decimal point.
        VertexCase{u"1;1,5;2;", S_OK, {1, 2}}));

TEST(VertexTextEdgeTest, NumbersBeyondTheirRangeAndNotFiniteAreReadAsTheyStand) {
  std::vector<double> xy;
  ASSERT_EQ(ParseVertexText(u"2;nan;inf;1e999;-inf;", &xy), S_OK);
  ASSERT_EQ(xy.size(), 4u);
  EXPECT_TRUE(std::isnan(xy[0]));
  EXPECT_EQ(xy[1], std::numeric_limits<double>::infinity());
  EXPECT_EQ(xy[2], std::numeric_limits<double>::infinity());
  EXPECT_EQ(xy[3], -std::numeric_limits<double>::infinity());
}

TEST(VertexTextEdgeTest, AHugeCountOfSeparatorsReadsOnlyWhatIsThere) {
  std::u16string text = u"2147483647;";
  text.append(1000000, u';');
  std::vector<double> xy;
  ASSERT_EQ(ParseVertexText(text, &xy), S_OK);
  // Every pair of empty fields keeps (0, 0).
  EXPECT_EQ(xy.size(), 1000000u);
}

// The vertices a polyline built from `text` has between its end points.
std::vector<double> VerticesOf(IGeometry* polyline) {
  ComPtr<IPointCollection> points = ComPtr<IGeometry>(polyline).As<IPointCollection>();
  LONG count = 0;
  points->get_PointCount(&count);
  std::vector<double> xy;
  for (LONG i = 1; i + 1 < count; ++i) {
    ComPtr<IPoint> point;
    points->get_Point(i, point.Put());
    double x = 0, y = 0;
    point->QueryCoords(&x, &y);
    xy.push_back(x);
    xy.push_back(y);
  }
  return xy;
}

TEST(LinkPolylineTest, EndsCopyTheFirstAndLastVertexAndWithoutVerticesStandAtTheOrigin) {
  ComPtr<IGeometry> polyline;
  ASSERT_EQ(BuildLinkPolyline(u"2;1;2;3;4;", nullptr, polyline.Put()), S_OK);
  ComPtr<IPointCollection> points = polyline.As<IPointCollection>();
  LONG count = 0;
  points->get_PointCount(&count);
  ASSERT_EQ(count, 4);
  ComPtr<IPoint> first, last;
  points->get_Point(0, first.Put());
  points->get_Point(3, last.Put());
  double x = 0, y = 0;
  first->QueryCoords(&x, &y);
  EXPECT_EQ(std::vector<double>({x, y}), std::vector<double>({1, 2}));
  last->QueryCoords(&x, &y);
  EXPECT_EQ(std::vector<double>({x, y}), std::vector<double>({3, 4}));
  for (const char16_t* empty : {u"0;", u"", u"no separator"}) {
    ASSERT_EQ(BuildLinkPolyline(empty, nullptr, polyline.Put()), S_OK);
    points = polyline.As<IPointCollection>();
    points->get_PointCount(&count);
    ASSERT_EQ(count, 2);
    for (LONG index : {0, 1}) {
      ComPtr<IPoint> end;
      points->get_Point(index, end.Put());
      x = y = 1;
      end->QueryCoords(&x, &y);
      EXPECT_EQ(std::vector<double>({x, y}), std::vector<double>({0, 0}));
    }
  }
  EXPECT_EQ(BuildLinkPolyline(u"-4;1;2;", nullptr, polyline.Put()), E_FAIL);
  EXPECT_FALSE(polyline);
}

// Only the text of no vertices itself is taken without reading: one that
// looks like it is read as any other.
TEST(LinkPolylineTest, ATextNearTheOneOfNoVerticesIsRead) {
  const struct {
    const char16_t* text;
    std::vector<double> xy;
  } cases[] = {
      {u"02;1;2;3;4;", {1, 2, 3, 4}},  // a count with a leading zero
      {u"0;1;2;", {}},                 // pairs past a count of none
      {u"0", {}},
  };
  for (const auto& c : cases) {
    ComPtr<IGeometry> polyline;
    ASSERT_EQ(BuildLinkPolyline(c.text, nullptr, polyline.Put()), S_OK);
    EXPECT_EQ(VerticesOf(polyline.Get()), c.xy) << com::Utf16ToUtf8(c.text);
  }
}

// The polyline stands in the reference it is given, a link without vertices
// as well as one with them.
TEST(LinkPolylineTest, StandsInTheGivenReferenceWithOrWithoutVertices) {
  ComPtr<ISpatialReference> reference;
  ASSERT_EQ(QvCreateInstance(CLSID_AffineCoordinateSystem, &reference), S_OK);
  for (const char16_t* text : {u"2;1;2;3;4;", u"0;", u""}) {
    ComPtr<IGeometry> polyline;
    ASSERT_EQ(BuildLinkPolyline(text, reference.Get(), polyline.Put()), S_OK);
    ComPtr<ISpatialReference> own;
    polyline->get_SpatialReference(own.Put());
    EXPECT_EQ(own.Get(), reference.Get()) << com::Utf16ToUtf8(text);
  }
}

class LinkPointsRoundTripTest : public ::testing::TestWithParam<std::vector<double>> {};

TEST_P(LinkPointsRoundTripTest, TheWrittenTextReadsBackToTheSameVertices) {
  CommaLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  const std::vector<double>& xy = GetParam();
  // The text is made by the writer itself, from a polyline of those vertices.
  std::vector<double> points{0, 0};
  points.insert(points.end(), xy.begin(), xy.end());
  points.push_back(0);
  points.push_back(0);
  ComPtr<IGeometry> polyline;
  ASSERT_EQ(BuildLinkPolyline(u"0;", nullptr, polyline.Put()), S_OK);
  ASSERT_EQ(polyline.As<IPointCollection>()->SetPoints(static_cast<LONG>(points.size() / 2),
                                                       points.data()),
            S_OK);
  BString written;
  ASSERT_EQ(GetLinkPoints(polyline.Get(), VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE,
                          written.Put()),
            S_OK);
  ComPtr<IGeometry> readBack;
  ASSERT_EQ(BuildLinkPolyline(written.View(), nullptr, readBack.Put()), S_OK);
  EXPECT_EQ(VerticesOf(readBack.Get()), xy) << com::Utf16ToUtf8(written.View());
}

INSTANTIATE_TEST_SUITE_P(Vertices, LinkPointsRoundTripTest,
                         ::testing::Values(std::vector<double>{},
                                           std::vector<double>{10.5, 20, 11.5, 21},
                                           std::vector<double>{0.1, 1.0 / 3, -2.5e-300, 1e308},
                                           std::vector<double>{-0.0, 123456789.125}));

TEST(VertexListFuzzBodyTest, TakesAnyInput) {
  const std::u16string inputs[] = {u"3;1;2;3;4;5;6", u"-1;", u"2;nan;inf;1e999;;", u"\xD800;"};
  for (const std::u16string& input : inputs) {
    EXPECT_EQ(RunVertexListInput(reinterpret_cast<const uint8_t*>(input.data()),
                                 input.size() * 2),
              0);
  }
}

}  // namespace
}  // namespace orvo::testing
