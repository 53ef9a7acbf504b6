// The vertex text of a link: what it holds, and that its numbers read back to
// the same doubles whatever the process's locale.
#include "helpers/link_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "com/numbers.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "platform/host/geometry/geometry_fixtures.h"
#include "support/comma_locale.h"

namespace {

using geometry_test::As;
using geometry_test::Create;
using geometry_test::MakePath;
using geometry_test::MakePoint;
using geometry_test::Pt;

// Passes all three flags as false, the one setting the last test does not see refused for a path.
std::u16string LinkPoints(IUnknown* geometry) {
  BString text;
  EXPECT_EQ(GetLinkPoints(As<IGeometry>(geometry).Get(), VARIANT_FALSE, VARIANT_FALSE,
                          VARIANT_FALSE, text.Put()),
            S_OK);
  return std::u16string(text.View());
}

// Reads the text back field by field, each number whole up to its ";", with the
// readers of com/numbers.h.
std::vector<Pt> ReadBack(const std::u16string& text) {
  std::vector<double> numbers;
  size_t at = text.find(u';');
  EXPECT_NE(at, std::u16string::npos);
  // The first field is the number of vertices, not of numbers. In "1;1;0;" it is 1, and the fields
  // "1" and "0" after it make one vertex.
  const int count = _wtoi(text.substr(0, at).c_str());
  // Each round starts just behind the last ";". For "1;1;0;" the fields start at 2 and 4; the next
  // start is 6, the length of the text, which ends the loop.
  for (size_t start = at + 1; start < text.size(); start = at + 1) {
    at = text.find(u';', start);
    EXPECT_NE(at, std::u16string::npos) << "a field without its \";\"";
    // Without this the loop would not end: npos + 1 wraps to 0, and reading would begin again at
    // the front of the text.
    if (at == std::u16string::npos) break;
    const std::u16string field = text.substr(start, at - start);
    char16_t* end = nullptr;
    numbers.push_back(wcstod(field.c_str(), &end));
    // The reader has to use up the whole field. One that stopped at the point in "10.5" would
    // leave the end at index 2 of 4 and be caught here.
    EXPECT_EQ(end, field.c_str() + field.size()) << com::Utf16ToUtf8(field);
  }
  EXPECT_EQ(numbers.size(), 2 * static_cast<size_t>(count));
  std::vector<Pt> vertices;
  // Takes the numbers in pairs, x before y. Testing i + 1 drops an odd number at the end instead
  // of reading past the vector.
  for (size_t i = 0; i + 1 < numbers.size(); i += 2)
    vertices.push_back({numbers[i], numbers[i + 1]});
  return vertices;
}

// NaN is unequal even to itself, so two NaNs are matched explicitly. The plain comparison also
// takes 0 and -0 as the same.
bool SameDouble(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

TEST(GetLinkPoints, WritesTheVerticesBetweenTheEndPoints) {
  struct Case {
    std::vector<Pt> points;
    const char16_t* text;
  };
  // The count leaves out both end points: four points give 2. With two points or fewer nothing
  // lies between, so one point gives 0 and not -1.
  const Case cases[] = {
      {{}, u"0;"},
      {{{1, 1}}, u"0;"},
      {{{0, 0}, {9, 9}}, u"0;"},
      {{{0, 0}, {10.5, 20}, {11.5, 21}, {30, 30}}, u"2;10.5;20;11.5;21;"},
      {{{0, 0}, {-0.25, 1e300}, {5, 5}}, u"1;-0.25;1e+300;"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinkPoints(MakePath(c.points).Get()), c.text);
  // A polygon's ring is read alike.
  EXPECT_EQ(LinkPoints(MakePath({{0, 0}, {1, 0}, {1, 1}}, CLSID_Polygon).Get()), u"1;1;0;");
}

// Coordinates whose shortest texts need every digit, the extremes of the
// doubles, and values that are not finite.
void ExpectEveryVertexReadsBack() {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // The value -2.5e-310 is subnormal, closer to zero than min(), which is the smallest positive
  // normal double.
  const std::vector<Pt> vertices = {
      {0.1, 1.0 / 3},
      {-2.5e-310, std::numeric_limits<double>::min()},
      {kMax, -kMax},
      {1e21, 123456789.123456789},
      {std::nan(""), kInfinity},
      {-kInfinity, 0},
  };
  // The end points are not written to the text, so one is added on either side; the six vertices
  // under test become the inner ones of eight points.
  std::vector<Pt> points = {{0, 0}};
  points.insert(points.end(), vertices.begin(), vertices.end());
  points.push_back({1, 1});
  const std::u16string text = LinkPoints(MakePath(points).Get());
  EXPECT_EQ(text.find(u','), std::u16string::npos) << com::Utf16ToUtf8(text);
  const std::vector<Pt> read = ReadBack(text);
  // Stops before the loop when the counts differ, as the loop indexes both vectors with the same
  // i.
  ASSERT_EQ(read.size(), vertices.size()) << com::Utf16ToUtf8(text);
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_TRUE(SameDouble(read[i].x, vertices[i].x)) << i << " " << com::Utf16ToUtf8(text);
    EXPECT_TRUE(SameDouble(read[i].y, vertices[i].y)) << i << " " << com::Utf16ToUtf8(text);
  }
}

TEST(GetLinkPoints, NumbersReadBackToTheSameDoubles) {
  ExpectEveryVertexReadsBack();
}

TEST(GetLinkPoints, NumbersReadBackUnderALocaleWithADecimalComma) {
  orvo::testing::CommaLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  ExpectEveryVertexReadsBack();
  // Checked after the conversions, so it shows that the decimal comma was still in force when they
  // ended and that they did not switch the locale back.
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

TEST(GetLinkPoints, RefusesGeometriesWithoutPointsAndSetFlags) {
  ComPtr<IGeometry> line = As<IGeometry>(MakePath({{0, 0}, {1, 1}, {2, 2}}).Get());
  ComPtr<IGeometry> point = As<IGeometry>(MakePoint(1, 2).Get());
  ComPtr<IGeometry> box = Create<IGeometry>(CLSID_Envelope);
  struct Case {
    const char* name;
    IGeometry* geometry;
    // The flags go to the call in this order. One case passes 1, which is not VARIANT_TRUE (-1),
    // so a flag counts as set when it is nonzero, not just when it equals VARIANT_TRUE.
    VARIANT_BOOL flags[3];
  };
  const Case cases[] = {
      {"no geometry", nullptr, {VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE}},
      {"a point", point.Get(), {VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE}},
      {"an envelope", box.Get(), {VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE}},
      {"first flag", line.Get(), {VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE}},
      {"second flag", line.Get(), {VARIANT_FALSE, 1, VARIANT_FALSE}},
      {"third flag", line.Get(), {VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BString text;
    EXPECT_EQ(GetLinkPoints(c.geometry, c.flags[0], c.flags[1], c.flags[2], text.Put()),
              E_INVALIDARG);
    // A refused call has to leave the caller with a null string, so there is nothing to use or
    // free.
    EXPECT_EQ(text.Get(), nullptr);
  }
  EXPECT_EQ(GetLinkPoints(line.Get(), VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, nullptr),
            E_POINTER);
}

}  // namespace
