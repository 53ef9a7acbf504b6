/*
 * Draws feature classes into SVG files, reads the files back and compares shapes, titles, colours,
 * view box and counts with what was put in. The diagram fixture fills its classes from the tables
 * in Titles and Colors, and the checks walk the same tables by index, so the picture must keep the
 * order of classes and of features. SVG's y axis points down, so an expected y is the negated y of
 * the feature. Tests on the plain picture fixture build their own classes or open a generated
 * network file.
 */
#include "picture/diagram_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "network_generator.h"
#include "picture_fixture.h"
#include "support/comma_locale.h"
#include "svg_census.h"
#include "transit/network_shape.h"

namespace picture_test {
namespace {

namespace fs = std::filesystem;
using host::picture::DiagramClasses;
using host::picture::PictureCounts;
using host::picture::WriteDiagramPicture;
using transit_test::ReadFile;
using transit_test::WriteFile;

// Gives one part more than there are separators and keeps empty ones: "1,2" gives "1" and "2",
// while a trailing separator gives an empty last part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

// Text that is not a number counts as 0, and empty text gives a single 0. That is why callers
// check how many numbers came back before using them.
std::vector<double> Numbers(const std::string& text, char separator) {
  std::vector<double> numbers;
  for (const std::string& part : Split(text, separator))
    numbers.push_back(std::strtod(part.c_str(), nullptr));
  return numbers;
}

// The vertices of a polyline element's points, in picture coordinates.
std::vector<Vertex> PointsOf(const SvgElement& polyline) {
  std::vector<Vertex> vertices;
  for (const std::string& pair : Split(polyline["points"], ' ')) {
    const std::vector<double> xy = Numbers(pair, ',');
    // A malformed pair is reported and skipped, so the list comes back shorter and the caller's
    // size check fails too.
    EXPECT_EQ(xy.size(), 2u) << pair;
    if (xy.size() == 2) vertices.push_back({xy[0], xy[1]});
  }
  return vertices;
}

std::vector<Vertex> ManyVertices(size_t count) {
  // With 20000 vertices x runs from 10.5 to 11.49995 and y stays between 50.5 and 50.5003. The
  // path thus lies inside the extent of the other shapes and does not move the view box that
  // another test expects.
  std::vector<Vertex> path;
  for (size_t i = 0; i < count; ++i)
    path.push_back(
        {10.5 + 0.00005 * static_cast<double>(i), 50.5 + 0.00005 * static_cast<double>(i % 7)});
  return path;
}

// A diagram of every kind of feature the picture meets.
class DiagramPictureTest : public PictureTest {
 protected:
  struct Title {
    std::u16string value;  // empty: no value
    const char* read;      // what the XML reader gives back; null: no title
  };
  struct Color {
    std::u16string value;  // empty: no value
    const char* stroke;    // the link's own stroke; null: the group's default
  };

  static const std::vector<Title>& Titles() {
    // Covers markup characters, quotes, letters outside ASCII and one beyond 16 bits. U+0007 is
    // not allowed in XML 1.0 and must come back as U+FFFD. An XML reader turns a literal carriage
    // return and line feed into a line feed alone, so getting both back needs the carriage return
    // written as a character reference.
    static const std::vector<Title> titles = {
        {u"Canal St", "Canal St"},
        {u"Bleecker St & <Lafayette>", "Bleecker St & <Lafayette>"},
        {u"\"Kings\" Hwy's", "\"Kings\" Hwy's"},
        {u"Z\u00fcrich \u6771\u4eac \U0001F687",
         "Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x9a\x87"},
        {u"bell\u0007 and\r\nbreak", "bell\xef\xbf\xbd and\r\nbreak"},
        {u"", nullptr},
    };
    return titles;
  }

  static const std::vector<Color>& Colors() {
    // Six hex digits, with or without '#', become a lower-case stroke: FF6319 gives #ff6319. An
    // empty value, a colour's name and 12345G, whose last character is no hex digit, leave the
    // link to the group's default.
    static const std::vector<Color> colors = {
        {u"FF6319", "#ff6319"}, {u"#00933C", "#00933c"}, {u"", nullptr},
        {u"red", nullptr},      {u"12345G", nullptr},
    };
    return colors;
  }

  void SetUp() override {
    PictureTest::SetUp();
    stations_ = MakeClass(u"stations", kGeometryPoint, {{u"NAME", kFieldString, true, 255}});
    // The six stations stand at y 50 with x at 10, 10.5 and so on up to 12.5.
    for (size_t i = 0; i < Titles().size(); ++i) {
      const Title& title = Titles()[i];
      const double x = 10 + 0.5 * static_cast<double>(i);
      // No value is passed for an empty title, so the test covers a field that was never set and
      // not an empty string.
      if (title.value.empty()) {
        Add(stations_.Get(), Point(x, 50).Get());
      } else {
        Add(stations_.Get(), Point(x, 50).Get(), {{u"NAME", Variant(title.value)}});
      }
    }
    // Has no title field at all, and its y of 51 sets the upper edge of the extent.
    depots_ = MakeClass(u"depots", kGeometryPoint);
    Add(depots_.Get(), Point(12, 51).Get());
    lines_ = MakeClass(u"lines", kGeometryPolyline, {{u"COLOR", kFieldString, true, 16}});
    for (size_t i = 0; i < Colors().size(); ++i) {
      const Color& color = Colors()[i];
      const double x = 10 + 0.5 * static_cast<double>(i);
      // Each line starts at its station's x and is 0.5 long, so the last of the five runs from 12
      // to 12.5.
      const ComPtr<IGeometry> shape = Polyline({{x, 50}, {x + 0.5, 50}});
      if (color.value.empty()) {
        Add(lines_.Get(), shape.Get());
      } else {
        Add(lines_.Get(), shape.Get(), {{u"COLOR", Variant(color.value)}});
      }
    }
    walkways_ = MakeClass(u"walkways", kGeometryPolyline);
    Add(walkways_.Get(), Polyline(ManyVertices(kManyVertices)).Get());
    // Stays without features: a class with nothing to draw must neither fail nor add to the
    // counts.
    closed_ = MakeClass(u"closed", kGeometryPoint, {{u"NAME", kFieldString, true, 255}});
  }

  // The order matters to the checks: the depot must be the last circle and the walkway the last
  // polyline. An empty field name asks for no titles or colours from that class.
  DiagramClasses Classes() const {
    return {{{stations_, u"NAME"}, {closed_, u"NAME"}, {depots_, u""}},
            {{lines_, u"COLOR"}, {walkways_, u""}}};
  }

  // Enough vertices for one path to leave the file in several pieces.
  static constexpr size_t kManyVertices = 20000;

  ComPtr<IFeatureClass> stations_, depots_, lines_, walkways_, closed_;
};

TEST_F(DiagramPictureTest, DrawsOneShapePerFeatureWithItsTitleAndColour) {
  const fs::path file = Path("diagram.svg");
  PictureCounts counts;
  const host::transit::Status status = WriteDiagramPicture(file, Classes(), &counts);
  ASSERT_TRUE(status.ok()) << status.message();
  // One more than the table for the depot; the links likewise have one more for the walkway.
  EXPECT_EQ(counts.nodes, Titles().size() + 1);
  EXPECT_EQ(counts.links, Colors().size() + 1);
  EXPECT_EQ(counts.leftOut, 0u);

  const std::vector<SvgElement> elements = ReadSvg(file);
  ASSERT_FALSE(elements.empty());
  EXPECT_EQ(elements.front().tag, "svg");
  const std::vector<SvgElement> polylines = OfTag(elements, "polyline");
  const std::vector<SvgElement> circles = OfTag(elements, "circle");
  ASSERT_EQ(polylines.size(), counts.links);
  ASSERT_EQ(circles.size(), counts.nodes);
  // Here 6 polylines, 7 circles, the svg and its two groups make 16 elements.
  EXPECT_EQ(polylines.size() + circles.size() + 1 + 2, elements.size())
      << "the svg, its two groups and the shapes, and nothing else";
  // The links' group comes right after the svg. SVG paints in document order, so the nodes lie on
  // top of the lines.
  EXPECT_EQ(elements[1]["stroke"], host::picture::kDefaultLinkColor)
      << "links without a colour of their own";

  for (size_t i = 0; i < Colors().size(); ++i) {
    const Color& color = Colors()[i];
    EXPECT_EQ(polylines[i]["stroke"], color.stroke ? color.stroke : "") << i;
    const double x = 10 + 0.5 * static_cast<double>(i);
    const std::vector<Vertex> points = PointsOf(polylines[i]);
    ASSERT_EQ(points.size(), 2u);
    // Exact comparison works because multiples of 0.5 have an exact binary form.
    EXPECT_EQ(points[0].x, x);
    EXPECT_EQ(points[0].y, -50);
    EXPECT_EQ(points[1].x, x + 0.5);
  }
  const std::vector<Vertex> walkway = PointsOf(polylines.back());
  const std::vector<Vertex> many = ManyVertices(kManyVertices);
  ASSERT_EQ(walkway.size(), many.size());
  for (size_t i = 0; i < many.size(); ++i) {
    // Most of these coordinates have no exact binary form, so equality holds only if the file
    // carries enough digits to read back the same double. ASSERT stops at the first difference
    // instead of reporting thousands.
    ASSERT_EQ(walkway[i].x, many[i].x) << i;
    ASSERT_EQ(walkway[i].y, -many[i].y) << i;
  }
  EXPECT_FALSE(polylines.back().Has("stroke"));

  for (size_t i = 0; i < Titles().size(); ++i) {
    const Title& title = Titles()[i];
    EXPECT_EQ(circles[i].title.has_value(), title.read != nullptr) << i;
    if (title.read) {
      EXPECT_EQ(*circles[i].title, title.read) << i;
    }
    // Builds the expected text from whole numbers: i = 3 gives "11" and ".5", i = 4 gives "12"
    // without a decimal part.
    EXPECT_EQ(circles[i]["cx"], std::to_string(10 + i / 2) + (i % 2 ? ".5" : ""));
    EXPECT_EQ(circles[i]["cy"], "-50");
  }
  EXPECT_EQ(circles.back()["cx"], "12");
  EXPECT_EQ(circles.back()["cy"], "-51");
  EXPECT_FALSE(circles.back().title.has_value());
}

TEST_F(DiagramPictureTest, FitsTheViewBoxToTheExtentWithYTurnedOver) {
  const fs::path file = Path("diagram.svg");
  ASSERT_TRUE(WriteDiagramPicture(file, Classes()).ok());
  const std::vector<SvgElement> elements = ReadSvg(file);
  ASSERT_FALSE(elements.empty());
  // The shapes span x 10 to 12.5 (the last station, and the last line's end) and
  // y 50 to 51:
  // the longer side 2.5 gives a margin of 0.05.
  const std::vector<double> box = Numbers(elements.front()["viewBox"], ' ');
  ASSERT_EQ(box.size(), 4u);
  // The left edge is 10 - 0.05 and the top is -51 - 0.05, as y 51 is the highest place. The margin
  // counts on both sides, so the size is 2.5 + 0.1 by 1 + 0.1.
  EXPECT_NEAR(box[0], 9.95, 1e-12);
  EXPECT_NEAR(box[1], -51.05, 1e-12);
  EXPECT_NEAR(box[2], 2.6, 1e-12);
  EXPECT_NEAR(box[3], 1.1, 1e-12);
  EXPECT_EQ(elements.front()["width"], "1200");
  // Follows from the width and the box's proportions: 1200 * 1.1 / 2.6 is 507.7, rounded to 508.
  EXPECT_EQ(elements.front()["height"], "508");
}

TEST_F(DiagramPictureTest, WritesTheSameBytesWhateverTheProcessLocale) {
  const fs::path first = Path("first.svg");
  const fs::path second = Path("second.svg");
  ASSERT_TRUE(WriteDiagramPicture(first, Classes()).ok());
  {
    // The block limits the locale to the second picture. Where no such locale is installed, the
    // test is skipped, as it would compare two pictures made under the same conditions.
    orvo::testing::CommaLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    ASSERT_TRUE(WriteDiagramPicture(second, Classes()).ok());
  }
  EXPECT_EQ(ReadFile(first), ReadFile(second));
  // Equal bytes alone would not show that the decimal sign is a point, so one known coordinate is
  // looked up as text.
  EXPECT_NE(ReadFile(first).find("cx=\"10.5\""), std::string::npos);
}

TEST_F(DiagramPictureTest, LeavesOutFeaturesWithoutAShapeToDraw) {
  // Four ways to have nothing to draw: no shape, a point without coordinates, a line without
  // vertices and a line with an infinite coordinate. The last has one good vertex, yet the whole
  // feature must be left out.
  Add(depots_.Get(), nullptr);
  Add(depots_.Get(), Create<IGeometry>(CLSID_Point).Get());  // empty
  Add(walkways_.Get(), Polyline({}).Get());
  Add(walkways_.Get(), Polyline({{10, 50}, {kInfinity, 50}}).Get());
  const fs::path file = Path("diagram.svg");
  PictureCounts counts;
  ASSERT_TRUE(WriteDiagramPicture(file, Classes(), &counts).ok());
  EXPECT_EQ(counts.leftOut, 4u);
  const std::vector<SvgElement> elements = ReadSvg(file);
  EXPECT_EQ(OfTag(elements, "circle").size(), counts.nodes);
  EXPECT_EQ(OfTag(elements, "polyline").size(), counts.links);
  // The features left out do not count as nodes or links, so both totals stay those of the
  // untouched fixture.
  EXPECT_EQ(counts.nodes, Titles().size() + 1);
  EXPECT_EQ(counts.links, Colors().size() + 1);
}

TEST_F(DiagramPictureTest, RefusesClassesItCannotDrawAndKeepsTheFileThere) {
  struct Case {
    const char* what;
    DiagramClasses classes;
    const char* message;
  };
  // Each case gives only one class and leaves the other list empty, so the refusal can have just
  // one cause.
  const Case cases[] = {
      {"points as links", {{}, {{stations_, u""}}}, "holds no polylines"},
      {"polylines as nodes", {{{lines_, u""}}, {}}, "holds no points"},
      {"no title field", {{{depots_, u"NAME"}}, {}}, "has no field NAME"},
      {"no colour field", {{}, {{walkways_, u"COLOR"}}}, "has no field COLOR"},
      {"a null class", {{{nullptr, u""}}, {}}, "is null"},
  };
  const fs::path file = Path("diagram.svg");
  // Stands for an earlier picture: a refused call must leave its content alone and no partial file
  // beside it.
  WriteFile(file, "kept");
  for (const Case& refused : cases) {
    const host::transit::Status status = WriteDiagramPicture(file, refused.classes);
    ASSERT_FALSE(status.ok()) << refused.what;
    EXPECT_NE(status.message().find(refused.message), std::string::npos)
        << refused.what << ": " << status.message();
    EXPECT_EQ(ReadFile(file), "kept") << refused.what;
    EXPECT_FALSE(fs::exists(fs::path(file).concat(".partial"))) << refused.what;
  }
}

TEST_F(DiagramPictureTest, FailsIntoAFolderThatIsNotThere) {
  const host::transit::Status status =
      WriteDiagramPicture(Path("missing") / "diagram.svg", Classes());
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("cannot create"), std::string::npos) << status.message();
}

TEST_F(PictureTest, DrawsAnEmptyDiagramAsAnEmptyPicture) {
  const fs::path file = Path("empty.svg");
  ComPtr<IFeatureClass> closed = MakeClass(u"closed", kGeometryPoint);
  ASSERT_TRUE(WriteDiagramPicture(file, {{{closed, u""}}, {}}).ok());
  const std::vector<SvgElement> elements = ReadSvg(file);
  // The svg and its two groups are written even when they hold nothing.
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[1].tag, "g");
  EXPECT_EQ(elements[2].tag, "g");
  const std::vector<double> box = Numbers(elements[0]["viewBox"], ' ');
  ASSERT_EQ(box.size(), 4u);
  // There is no extent to fit, and SVG draws nothing in a view box of zero width, so some positive
  // square must be chosen.
  EXPECT_GT(box[2], 0);
  EXPECT_EQ(box[2], box[3]);
}

TEST_F(PictureTest, CentresADiagramOfOnePlaceInASquareAroundIt) {
  const fs::path file = Path("one.svg");
  ComPtr<IFeatureClass> stops = MakeClass(u"stops", kGeometryPoint);
  // Two stops on the same place give an extent of zero width and height. Both must still be drawn,
  // and a margin taken as a share of the extent would be zero, so the box needs a size from
  // elsewhere.
  Add(stops.Get(), Point(-73.98, 40.75).Get());
  Add(stops.Get(), Point(-73.98, 40.75).Get());
  ASSERT_TRUE(WriteDiagramPicture(file, {{{stops, u""}}, {}}).ok());
  const std::vector<SvgElement> elements = ReadSvg(file);
  ASSERT_EQ(OfTag(elements, "circle").size(), 2u);
  const std::vector<double> box = Numbers(elements[0]["viewBox"], ' ');
  ASSERT_EQ(box.size(), 4u);
  // The box starts at its corner, so its centre is the corner plus half the size; y is again
  // negated.
  EXPECT_NEAR(box[0] + box[2] / 2, -73.98, 1e-9);
  EXPECT_NEAR(box[1] + box[3] / 2, -40.75, 1e-9);
  EXPECT_GT(box[2], 1e-6) << "wider than the precision of the coordinates";
  EXPECT_EQ(box[2], box[3]);
}

// The classes of a network file, as the main job's network holds them.
TEST_F(PictureTest, DrawsTheStationsAndLinesOfANetworkFile) {
  const fs::path network = Path("network.db");
  bench_network::GridCounts grid;
  ASSERT_TRUE(bench_network::WriteGridNetwork(network, {300, 7}, &grid).ok());
  ComPtr<IWorkspace> workspace;
  ASSERT_EQ(gdb_test::Factory()->OpenFromFile(Text(com::Utf8ToUtf16(network.string())).Get(),
                                              workspace.Put()),
            S_OK);
  ComPtr<IFeatureClass> stations, lines;
  ComPtr<IFeatureWorkspace> features = As<IFeatureWorkspace>(workspace.Get());
  ASSERT_EQ(features->OpenFeatureClass(Text(host::transit::kStationsTable).Get(), stations.Put()),
            S_OK);
  ASSERT_EQ(features->OpenFeatureClass(Text(host::transit::kLinesTable).Get(), lines.Put()), S_OK);

  const fs::path file = Path("network.svg");
  PictureCounts counts;
  ASSERT_TRUE(
      WriteDiagramPicture(file, {{{stations, u"STOP_NAME"}}, {{lines, u"COLOR"}}}, &counts).ok());
  // Compared with the generator's own counts, so the test does not depend on how many stations and
  // lines the grid comes to.
  EXPECT_EQ(counts.nodes, grid.stations);
  EXPECT_EQ(counts.links, grid.lines);
  const std::vector<SvgElement> elements = ReadSvg(file);
  const std::vector<SvgElement> circles = OfTag(elements, "circle");
  const std::vector<SvgElement> polylines = OfTag(elements, "polyline");
  ASSERT_EQ(circles.size(), grid.stations);
  ASSERT_EQ(polylines.size(), grid.lines);
  size_t colored = 0;
  for (const SvgElement& polyline : polylines) {
    EXPECT_EQ(PointsOf(polyline).size(), 2u);
    // Adds 1 for each line with a stroke of its own. The two checks after the loop need both kinds
    // in the network, lines with a colour and lines left to the default.
    colored += polyline.Has("stroke");
  }
  EXPECT_GT(colored, 0u);
  EXPECT_LT(colored, grid.lines) << "some routes have no colour";
  for (const SvgElement& circle : circles)
    EXPECT_TRUE(circle.title.has_value() && !circle.title->empty());
}

}  // namespace
}  // namespace picture_test
