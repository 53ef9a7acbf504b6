// The main job run by the host program as `scripts/run --offline` runs it, on
// the committed fixture: the diagram built, edited and saved by the first
// process is the one a second process reopens from its saved rows, dump for
// dump, and its picture holds one shape per element.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/schematic_host/picture/svg_census.h"
#include "tools/schematic_host/test_folder.h"
#include "transit/child_process.h"

namespace {

namespace fs = std::filesystem;
using transit_test::ReadFile;

constexpr std::string_view kDumpStart = "-- dump\n";
constexpr std::string_view kDumpEnd = "-- end of dump\n";

struct HostRun {
  bool ok = false;
  std::string failure;
  std::string out;  // standard output
  std::string err;  // standard error
};

// The host program run with `arguments` on the work folder.
HostRun RunHost(const fs::path& work, const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {ORVO_HOST_PROGRAM, "--module", ORVO_SERVER_MODULE,
                                      "--work", work.string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const fs::path log = work / "host.err";
  host::transit::ChildProcess program;
  host::transit::Status status = program.StartPiped(command, log);
  HostRun run;
  char buffer[1 << 16];
  for (ssize_t got; status.ok() && (got = program.Read(buffer, sizeof buffer)) > 0;)
    run.out.append(buffer, static_cast<size_t>(got));
  if (status.ok()) status = program.Wait();
  run.ok = status.ok();
  run.failure = status.message();
  run.err = ReadFile(log);
  return run;
}

// The dumps printed in `output`, in order.
std::vector<std::string> DumpsIn(std::string_view output) {
  std::vector<std::string> dumps;
  for (size_t start; (start = output.find(kDumpStart)) != std::string_view::npos;) {
    const size_t from = start + kDumpStart.size();
    const size_t end = output.find(kDumpEnd, from);
    if (end == std::string_view::npos) break;
    dumps.emplace_back(output.substr(from, end - from));
    output = output.substr(end + kDumpEnd.size());
  }
  return dumps;
}

// The values of the first column of a TSV file with a header.
std::vector<std::string> FirstColumn(const fs::path& file) {
  std::istringstream lines(ReadFile(file));
  std::vector<std::string> values;
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    if (!line.empty()) values.push_back(line.substr(0, line.find('\t')));
  }
  return values;
}

bool Holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

class OfflineJobTest : public transit_test::FolderTest {
 protected:
  const fs::path fixture_ = ORVO_TRANSIT_FIXTURE;
};

TEST_F(OfflineJobTest, TheSecondProcessReopensTheSavedDiagramDumpForDump) {
  const HostRun job = RunHost(Folder(), {"--offline"});
  ASSERT_TRUE(job.ok) << job.failure << "\n" << job.out << job.err;
  const std::vector<std::string> dumps = DumpsIn(job.out);
  ASSERT_EQ(dumps.size(), 2u) << job.out;
  EXPECT_EQ(dumps[0], dumps[1]);
  EXPECT_TRUE(Holds(job.out, "the second process's dump is the first one's, byte for byte"));

  // A process of its own, run again, prints the same dump once more.
  const HostRun again = RunHost(Folder(), {"--reopen"});
  ASSERT_TRUE(again.ok) << again.failure << "\n" << again.out << again.err;
  const std::vector<std::string> reopened = DumpsIn(again.out);
  ASSERT_EQ(reopened.size(), 1u);
  EXPECT_EQ(reopened[0], dumps[0]);

  // Every station of the fixture is there, with the one the job added; every
  // line but the one removed, which the reopen (reading saved rows, running
  // no query) does not bring back.
  const std::vector<std::string> stations = FirstColumn(fixture_ / "expected_stations.tsv");
  const std::vector<std::string> lines = FirstColumn(fixture_ / "expected_lines.tsv");
  EXPECT_TRUE(Holds(dumps[0], "nodes: " + std::to_string(stations.size() + 1) + "\n"));
  EXPECT_TRUE(Holds(dumps[0], "links: " + std::to_string(lines.size() - 1) + "\n"));
  for (const std::string& station : stations) {
    EXPECT_TRUE(Holds(dumps[0], "\n  " + station + " at ")) << station;
  }
  size_t missing = 0;
  for (const std::string& line : lines) {
    if (!Holds(dumps[0], "\n  " + line + " through ")) ++missing;
  }
  EXPECT_EQ(missing, 1u);
  EXPECT_TRUE(Holds(dumps[0], "stored operations: 0\n"));
}

TEST_F(OfflineJobTest, EachStepTellsItsTimeOnStandardError) {
  const HostRun job = RunHost(Folder(), {"--offline"});
  ASSERT_TRUE(job.ok) << job.failure << "\n" << job.out << job.err;
  for (const char* step : {"import", "schema", "build", "edit", "save", "reopen"}) {
    EXPECT_TRUE(Holds(job.err, std::string(step) + ": done in ")) << step << "\n" << job.err;
    EXPECT_FALSE(Holds(job.out, std::string(step) + ": done in ")) << step;
  }
}

TEST_F(OfflineJobTest, ThePictureHoldsOneShapePerElementOfTheReopenedDiagram) {
  const HostRun job = RunHost(Folder(), {"--offline"});
  ASSERT_TRUE(job.ok) << job.failure << "\n" << job.out << job.err;
  const std::vector<picture_test::SvgElement> picture =
      picture_test::ReadSvg(Folder() / "network.svg");
  const std::vector<picture_test::SvgElement> dots = picture_test::OfTag(picture, "circle");
  const std::vector<picture_test::SvgElement> polylines = picture_test::OfTag(picture, "polyline");
  std::vector<std::string> stations = FirstColumn(fixture_ / "expected_stations.tsv");
  stations.push_back("Added station");
  const std::set<std::string> expected(stations.begin(), stations.end());
  std::set<std::string> titles;
  for (const picture_test::SvgElement& dot : dots) titles.insert(dot.title.value_or(""));
  EXPECT_EQ(titles, expected);
  EXPECT_EQ(dots.size(), expected.size());
  EXPECT_EQ(polylines.size(), FirstColumn(fixture_ / "expected_lines.tsv").size() - 1);
  // Lines are drawn in their routes' colours: the fixture's three.
  std::set<std::string> colours;
  for (const picture_test::SvgElement& line : polylines) colours.insert(line["stroke"]);
  EXPECT_EQ(colours.size(), 3u);
}

// The lines of `output` that start with `prefix`, in order.
std::vector<std::string> LinesStarting(std::string_view output, std::string_view prefix) {
  std::vector<std::string> found;
  std::istringstream lines{std::string(output)};
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

// The text of the host's section of that title, up to the next section.
std::string SectionOf(std::string_view output, std::string_view title) {
  const std::string header = "== " + std::string(title) + "\n";
  const size_t start = output.find(header);
  if (start == std::string_view::npos) return {};
  const size_t end = output.find("\n== ", start + header.size());
  return std::string(output.substr(start, end == std::string_view::npos ? end : end - start));
}

// A station as the dump lists it: its name and position.
struct DumpedStation {
  std::string name;
  double x = 0, y = 0;
};

double NumberIn(std::string_view text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The element lines of the dump's section `header` ("nodes: " or "links: "),
// up to the next line that is not indented.
std::vector<std::string> SectionLines(const std::string& dump, std::string_view header) {
  std::vector<std::string> found;
  std::istringstream lines(dump);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(header, 0) == 0) {
      inside = true;
    } else if (inside && line.rfind("  ", 0) == 0) {
      found.push_back(line.substr(2));
    } else if (inside) {
      break;
    }
  }
  return found;
}

std::vector<DumpedStation> DumpedStations(const std::string& dump) {
  std::vector<DumpedStation> stations;
  for (const std::string& line : SectionLines(dump, "nodes: ")) {
    const size_t at = line.find(" at ");
    if (at == std::string::npos) continue;
    std::string_view place = std::string_view(line).substr(at + 4);
    const size_t blank = place.find(' ');
    stations.push_back({line.substr(0, at), NumberIn(place.substr(0, blank)),
                        NumberIn(place.substr(blank + 1))});
  }
  return stations;
}

// The dump lists each type's elements by name and, of the stations, the
// first five by name with their values; the edit moved the last ten of the
// fixture's stations by name east, and left the others where the fixture has
// them.
TEST_F(OfflineJobTest, TheDumpListsByNameTheStationsTheEditMovedAndLeft) {
  const HostRun job = RunHost(Folder(), {"--offline"});
  ASSERT_TRUE(job.ok) << job.failure << "\n" << job.out << job.err;
  const std::vector<std::string> dumps = DumpsIn(job.out);
  ASSERT_FALSE(dumps.empty()) << job.out;
  const std::string& dump = dumps[0];

  const std::vector<DumpedStation> dumped = DumpedStations(dump);
  std::vector<std::string> names;
  for (const DumpedStation& station : dumped) names.push_back(station.name);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << dump;
  const std::vector<std::string> links = SectionLines(dump, "links: ");
  EXPECT_TRUE(std::is_sorted(links.begin(), links.end())) << dump;

  std::vector<std::string> valued;
  for (const std::string& line : LinesStarting(dump, "  station ")) valued.push_back(line.substr(10));
  EXPECT_EQ(valued, std::vector<std::string>(names.begin(), names.begin() + 5));

  // The fixture's stations by name, with their places.
  std::istringstream rows(ReadFile(fixture_ / "expected_stations.tsv"));
  std::vector<DumpedStation> fixture;
  std::string row;
  std::getline(rows, row);
  while (std::getline(rows, row)) {
    std::vector<std::string> fields;
    std::istringstream cells(row);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    if (fields.size() == 4) fixture.push_back({fields[0], NumberIn(fields[2]), NumberIn(fields[3])});
  }
  std::sort(fixture.begin(), fixture.end(),
            [](const DumpedStation& a, const DumpedStation& b) { return a.name < b.name; });
  ASSERT_GT(fixture.size(), 10u);
  for (size_t index = 0; index < fixture.size(); ++index) {
    const DumpedStation& expected = fixture[index];
    const auto found = std::find_if(dumped.begin(), dumped.end(), [&](const DumpedStation& s) {
      return s.name == expected.name;
    });
    ASSERT_NE(found, dumped.end()) << expected.name;
    const double moved = index + 10 >= fixture.size() ? 0.001 : 0.0;
    EXPECT_NEAR(found->x, expected.x + moved, 1e-9) << expected.name;
    EXPECT_NEAR(found->y, expected.y, 1e-9) << expected.name;
  }
}

// Each run of the host is a new process: the class imported and given its
// attributes by the first is loaded back from its rows by the second, and the
// dataset of the older release, written anew and never saved, gives each the
// attributes of its model and of their upgrade.
TEST_F(OfflineJobTest, AttributesAreTheSameInTheNextProcess) {
  const HostRun first = RunHost(Folder(), {"--offline"});
  ASSERT_TRUE(first.ok) << first.failure << "\n" << first.out << first.err;
  const HostRun second = RunHost(Folder(), {"--offline"});
  ASSERT_TRUE(second.ok) << second.failure << "\n" << second.out << second.err;

  const std::string imported = SectionOf(first.out, "import");
  EXPECT_TRUE(Holds(imported, "gave Roads the attributes RoadName and Surface"));
  EXPECT_TRUE(Holds(SectionOf(second.out, "import"), "loaded element class Roads back from its row"));
  const std::vector<std::string> made = LinesStarting(imported, "  attribute ");
  ASSERT_EQ(made.size(), 2u) << imported;
  EXPECT_TRUE(Holds(made[0], "attribute RoadName (") && Holds(made[0], "InitString=\"NAME#\""))
      << made[0];
  EXPECT_TRUE(Holds(made[1], "attribute Surface (") && Holds(made[1], "value \"asphalt\""))
      << made[1];
  EXPECT_EQ(LinesStarting(SectionOf(second.out, "import"), "  attribute "), made);

  const std::string older = SectionOf(first.out, "dataset of an older release");
  const std::vector<std::string> legacy = LinesStarting(older, "  attribute ");
  // The model's constant and field, and the function reading two fields of
  // the associated feature upgraded to a dynamic attribute per field and a
  // formatted one joining them under the function's name.
  const char* const expected[] = {"attribute Scale (", "attribute Owner (", "attribute STATUS (",
                                  "attribute KIND (", "attribute State ("};
  ASSERT_EQ(legacy.size(), std::size(expected)) << older;
  for (size_t index = 0; index < legacy.size(); ++index) {
    EXPECT_TRUE(Holds(legacy[index], expected[index])) << legacy[index];
  }
  EXPECT_TRUE(Holds(legacy[0], "value \"10\"")) << legacy[0];
  EXPECT_TRUE(Holds(legacy[2], "dynamic")) << legacy[2];
  EXPECT_TRUE(Holds(legacy[4], "formatted")) << legacy[4];
  EXPECT_EQ(LinesStarting(SectionOf(second.out, "dataset of an older release"), "  attribute "),
            legacy);
}

TEST_F(OfflineJobTest, AReopenWithoutANetworkSaysSoAndFails) {
  const HostRun reopen = RunHost(Folder(), {"--reopen"});
  EXPECT_FALSE(reopen.ok);
  EXPECT_TRUE(Holds(reopen.out, "no network.db in " + Folder().string())) << reopen.out;
}

}  // namespace
