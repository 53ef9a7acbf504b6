// The import of a transit feed into a network file: the committed fixture
// gives the stations and lines written beside it, and bad input is refused
// with the file and the row, or left out and counted, never half written.
#include "transit/network_import.h"
#include "transit/network_import_fuzz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>

#include "network_reader.h"
#include "test_folder.h"

namespace {

namespace fs = std::filesystem;
using host::transit::FeedTexts;
using host::transit::ImportNetwork;
using host::transit::LeftOut;
using host::transit::NetworkSummary;
using host::transit::Progress;
using host::transit::Status;
using namespace transit_test;

// The folder holds both the feed's JSON files and the expected_*.tsv tables the import is compared
// with.
const fs::path kFixture = ORVO_TRANSIT_FIXTURE;

// The rows of a tab-separated file without its heading, sorted.
std::vector<std::string> ExpectedRows(const fs::path& file) {
  // A file that cannot be opened gives no rows, which then shows as a mismatch with the imported
  // ones.
  std::ifstream in(file);
  std::vector<std::string> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty()) rows.push_back(line);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Takes a copy to sort; with ExpectedRows sorted as well, the comparison ignores the order in
// which the network file returns its rows.
std::vector<std::string> Sorted(std::vector<std::string> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Counts fields from 0 and reads past the earlier ones: Field("a\tb", 1) is "b". The index must
// lie within the row, since a read past the end leaves the last field in place instead of giving
// an empty one.
std::string Field(const std::string& row, size_t index) {
  std::istringstream in(row);
  std::string field;
  for (size_t i = 0; i <= index; ++i)
    std::getline(in, field, '\t');
  return field;
}

// Makes two LeftOut values comparable by all that is reported of them. The tuple holds references,
// so it must be used while the LeftOut is alive, as within a single EXPECT_EQ.
auto Key(const LeftOut& left) {
  return std::tie(left.file, left.reason, left.count, left.first);
}

class NetworkImportTest : public FolderTest {
 protected:
  // Imports feed texts held in memory, so a test can alter one file's text without writing a
  // folder. The tests that need real files call ImportNetwork with a path instead.
  Status Import(const FeedTexts& texts, NetworkSummary* summary) {
    return ImportNetwork(texts, Network(), progress_, summary);
  }
  // One path for all imports of a test: a second import meets the file the first one left, which
  // the test of a refused feed relies on.
  fs::path Network() const { return Folder() / "network.db"; }

  Progress progress_{"import", std::chrono::hours(1)};
};

TEST_F(NetworkImportTest, TheFixtureGivesTheStationsAndLinesWrittenBesideIt) {
  NetworkSummary summary;
  const Status status = ImportNetwork(kFixture, Network(), progress_, &summary);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(summary.stations, 20);
  EXPECT_EQ(summary.lines, 38);
  EXPECT_EQ(summary.routes, 3);
  EXPECT_EQ(summary.stopTimes, 63);
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(summary.leftOut.empty()) << summary.leftOut.front().reason;

  const NetworkRows rows = ReadNetwork(Network());
  EXPECT_EQ(Sorted(rows.stations), ExpectedRows(kFixture / "expected_stations.tsv"));
  EXPECT_EQ(Sorted(rows.lines), ExpectedRows(kFixture / "expected_lines.tsv"));
  // Each station stands at its coordinates; each line runs from its first
  // station to its second.
  for (const std::string& station : rows.stations) {
    // Columns 2 and 3 hold the point's coordinates, in the order Point takes them; column 0 is the
    // key that stationPoints uses.
    const Point at{std::stod(Field(station, 2)), std::stod(Field(station, 3))};
    EXPECT_EQ(rows.stationPoints.at(Field(station, 0)), at) << station;
  }
  for (const std::string& line : rows.lines) {
    // Columns 2 and 3 of a line are the IDs of its stations. Comparing the whole vector also
    // proves that the path has just these two points, in that direction.
    const std::vector<Point> path{rows.stationPoints.at(Field(line, 2)),
                                  rows.stationPoints.at(Field(line, 3))};
    EXPECT_EQ(rows.linePaths.at(Field(line, 0)), path) << line;
  }
  // After a successful import only the finished network file may remain.
  EXPECT_FALSE(fs::exists(Folder() / "network.db.partial"));
}

TEST_F(NetworkImportTest, AFolderWithoutOneOfTheFourFilesIsRefused) {
  for (const char* file : {"stops.json", "trips.json", "stop_times.json", "routes.json"}) {
    fs::create_directories(Folder() / "feed");
    // The whole fixture is copied again on each pass, which brings back the file removed by the
    // pass before, so exactly one is missing each time. Without overwrite_existing the second pass
    // would fail on the copies already there.
    for (const fs::directory_entry& entry : fs::directory_iterator(kFixture))
      fs::copy_file(entry.path(), Folder() / "feed" / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    fs::remove(Folder() / "feed" / file);
    NetworkSummary summary;
    const Status status = ImportNetwork(Folder() / "feed", Network(), progress_, &summary);
    ASSERT_FALSE(status.ok()) << file;
    // Only a part of the message is looked for, so it may say more than which file could not be
    // read.
    EXPECT_NE(
        status.message().find(std::string("cannot read ") + (Folder() / "feed" / file).string()),
        std::string::npos)
        << status.message();
  }
}

// ---------------------------------------------------------------------------
// Bad input, on a feed of two stations and one line

FeedTexts TwoStations() {
  // Stations S1 and S2 each have one platform, S1P and S2P, and trip T1 stops at the platforms, so
  // its one line joins their parent stations. The order of rows matters: expected messages name S2
  // as row 3 and S2P as row 4 of the stops, and the stop at S2P as row 2 of the stop times.
  FeedTexts texts;
  texts.stops = R"([
{"stop_id":"S1","stop_name":"One","stop_lat":"2","stop_lon":"1","location_type":"1","parent_station":""},
{"stop_id":"S1P","stop_name":"One","stop_lat":"2","stop_lon":"1","location_type":"","parent_station":"S1"},
{"stop_id":"S2","stop_name":"Two","stop_lat":"4","stop_lon":"3","location_type":"1","parent_station":""},
{"stop_id":"S2P","stop_name":"Two","stop_lat":"4","stop_lon":"3","location_type":"","parent_station":"S2"}
])";
  texts.routes = R"([{"route_id":"A","route_color":"112233"}])";
  texts.trips = R"([{"route_id":"A","trip_id":"T1"}])";
  texts.stopTimes = R"([
{"trip_id":"T1","stop_id":"S1P","stop_sequence":"1"},
{"trip_id":"T1","stop_id":"S2P","stop_sequence":"2"}
])";
  return texts;
}

// The feed with every `from` replaced by `to` in the file's text.
FeedTexts Changed(std::string FeedTexts::*file,
                  std::initializer_list<std::pair<std::string, std::string>> changes) {
  FeedTexts texts = TwoStations();
  std::string& text = texts.*file;
  // Changes are applied in turn, each to the text the earlier ones left.
  for (const auto& [from, to] : changes) {
    size_t at = text.find(from);
    // A text that is not found would leave the feed good and the case testing nothing, so it
    // counts as a failure.
    EXPECT_NE(at, std::string::npos) << from;
    // The search goes on behind the inserted text, because `to` may contain `from`: the case that
    // puts "7," before a stop time does, and searching again from the same place would never end.
    // Every match is replaced, so a case meant for one row needs a `from` that only this row has.
    for (; at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return texts;
}

FeedTexts Changed(std::string FeedTexts::*file, const std::string& from, const std::string& to) {
  return Changed(file, {{from, to}});
}

// A stop time names a stop that is not there, and a stop has no ID: the stop
// time must still be told apart from one at a stop that was left out.
FeedTexts UnknownStopBesideAStopWithoutId() {
  FeedTexts texts = Changed(&FeedTexts::stopTimes, R"("stop_id":"S2P")", R"("stop_id":"NOPE")");
  // Put in before the closing bracket, the nameless stop becomes row 5 and the numbers of the
  // other rows stay as they were.
  texts.stops.insert(texts.stops.rfind(']'), R"(,{"stop_name":"nameless"})");
  return texts;
}

// The feed with the second station named `name`.
FeedTexts SecondStationNamed(const std::string& name) {
  // The name is the stop_id, not the stop_name, as IDs are what line names are made of. The
  // platform's parent_station changes with it; otherwise S2P would be left out as a stop of no
  // station. The name goes into the JSON as it is, so it must need no escaping.
  return Changed(&FeedTexts::stops,
                 {{R"("stop_id":"S2",)", "\"stop_id\":\"" + name + "\","},
                  {R"("parent_station":"S2")", "\"parent_station\":\"" + name + "\""}});
}

// Swaps one file's whole text and leaves the other three good, so a refusal can only come from
// that file.
FeedTexts Replaced(std::string FeedTexts::*file, const std::string& text) {
  FeedTexts texts = TwoStations();
  texts.*file = text;
  return texts;
}

// A refusal that is not null decides the case: the message is then all that is compared, and
// leftOut and the counts are not read.
struct BadInput {
  const char* label;
  FeedTexts texts;
  const char* refusal;           // the message, when the feed is refused
  std::vector<LeftOut> leftOut;  // else what is left out
  int64_t stations;
  int64_t lines;
};

BadInput Refused(const char* label, FeedTexts texts, const char* message) {
  return {label, std::move(texts), message, {}, 0, 0};
}

// The null refusal marks a feed that must import; leftOut has to be listed in the order the
// summary gives.
BadInput Imported(const char* label, FeedTexts texts, std::vector<LeftOut> leftOut,
                  int64_t stations, int64_t lines) {
  return {label, std::move(texts), nullptr, std::move(leftOut), stations, lines};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInput. It makes a failing case print its label instead of the raw bytes of the struct.
void PrintTo(const BadInput& input, std::ostream* out) {
  *out << input.label;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from FolderTest.
class BadInputTest : public NetworkImportTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTest, IsRefusedWithFileAndRowOrLeftOutAndCounted) {
  const BadInput& input = GetParam();
  NetworkSummary summary;
  const Status status = Import(input.texts, &summary);
  if (input.refusal) {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), input.refusal);
    // No import came before in this test, so a refused feed must leave neither a network file nor
    // a partial one.
    EXPECT_FALSE(fs::exists(Network()));
    EXPECT_FALSE(fs::exists(Folder() / "network.db.partial"));
    return;
  }
  ASSERT_TRUE(status.ok()) << status.message();
  // An ASSERT, because the loop below indexes both lists by the same i.
  ASSERT_EQ(summary.leftOut.size(), input.leftOut.size());
  for (size_t i = 0; i < input.leftOut.size(); ++i) {
    EXPECT_EQ(Key(summary.leftOut[i]), Key(input.leftOut[i]))
        << summary.leftOut[i].file << ": " << summary.leftOut[i].reason << " "
        << summary.leftOut[i].count << " " << summary.leftOut[i].first;
  }
  EXPECT_EQ(summary.stations, input.stations);
  EXPECT_EQ(summary.lines, input.lines);
  // The rows are counted in the file itself as well, so a summary that disagrees with what was
  // written is caught.
  const NetworkRows rows = ReadNetwork(Network());
  EXPECT_EQ(static_cast<int64_t>(rows.stations.size()), input.stations);
  EXPECT_EQ(static_cast<int64_t>(rows.lines.size()), input.lines);
}

// Characters beyond the basic plane: two UTF-16 units each.
std::string Faces(size_t count) {
  // Each character is four bytes in UTF-8, so Faces(64) is 256 bytes, 64 characters and 128 UTF-16
  // units. Only a limit counted in units makes it equal to 128 letters x.
  std::string faces;
  for (size_t i = 0; i < count; ++i)
    faces += "\xF0\x9F\x98\x80";
  return faces;
}

// What follows when S2 is lost: its platform S2P, row 4, has no station, and the stop time at S2P
// falls with it. Trip T1 then keeps a single stop, so these cases expect no line.
const LeftOut kStationS2Dropped{"stops.json", "a stop of no station", 1, "row 4"};
// "Left out" means that the stop has a row which was dropped; a stop time naming an ID that no row
// has is reported as "a stop_id of no stop" instead.
const LeftOut kSecondStopTime{"stop_times.json", "a stop that is left out", 1, "row 2"};
const LeftOut kNoCoordinates{"stops.json", "stop_lon or stop_lat missing or not a number", 1,
                             "row 3"};
const LeftOut kLongStationName{"stops.json", "a stop_id of 128 units or more", 1, "row 3"};

// Labels become test names, so they must be unique and made of letters and digits. A line's name
// is route, first and second station joined by colons: "A:S1:" takes 5 units, so a station name of
// 122 gives 127 and is kept, while 123 gives 128 and loses the line but not the station. An
// integer stop_id still makes a station, hence two stations there, though the platform no longer
// finds its parent "S2".
INSTANTIATE_TEST_SUITE_P(
    Feeds, BadInputTest,
    ::testing::Values(
        Imported("TheFeedAsItIs", TwoStations(), {}, 2, 1),
        // Files that are no array of objects.
        Refused("StopsThatAreNoJson", Replaced(&FeedTexts::stops, "[{\"stop_id\":"),
                "stops.json is not JSON"),
        Refused("RoutesThatAreEmpty", Replaced(&FeedTexts::routes, ""), "routes.json is not JSON"),
        // A label that is an array ending in a text, which SQLite's parser takes.
        Refused("StopsWithALabelThatIsAnArray",
                Replaced(&FeedTexts::stops, R"([{[{"":"","":""},{"":"","":""}]:""}])"),
                "stops.json is not JSON"),
        Refused("TripsThatAreAnObject", Replaced(&FeedTexts::trips, R"({"trip_id":"T1"})"),
                "trips.json is not an array of objects (it is an object)"),
        Refused("AStopTimeThatIsANumber",
                Changed(&FeedTexts::stopTimes, R"({"trip_id":"T1","stop_id":"S2P")",
                        R"(7,{"trip_id":"T1","stop_id":"S2P")"),
                "stop_times.json row 2 is not an object (it is an integer)"),
        Refused("ARouteThatIsAText", Replaced(&FeedTexts::routes, R"(["A"])"),
                "routes.json row 1 is not an object (it is a text)"),
        // Rows that cannot give a station: left out, and so are the stops of
        // the station and the stop times at them.
        Imported("AStationWithoutLatitude",
                 Changed(&FeedTexts::stops, R"("stop_lat":"4","stop_lon":"3")",
                         R"("stop_lon":"3")"),
                 {kNoCoordinates, kStationS2Dropped, kSecondStopTime}, 1, 0),
        Imported("ALatitudeWithBlanks",
                 Changed(&FeedTexts::stops, R"("stop_lat":"4","stop_lon":"3","location_type":"1")",
                         R"("stop_lat":" 4","stop_lon":"3","location_type":"1")"),
                 {kNoCoordinates, kStationS2Dropped, kSecondStopTime}, 1, 0),
        Imported("ALongitudeThatIsNoNumber",
                 Changed(&FeedTexts::stops, R"("stop_lon":"3","location_type":"1")",
                         R"("stop_lon":"3 E","location_type":"1")"),
                 {kNoCoordinates, kStationS2Dropped, kSecondStopTime}, 1, 0),
        Imported("ALatitudeBeyondAnyNumber",
                 Changed(&FeedTexts::stops, R"("stop_lat":"4","stop_lon":"3")",
                         R"("stop_lat":1e999,"stop_lon":"3")"),
                 {kNoCoordinates, kStationS2Dropped, kSecondStopTime}, 1, 0),
        Imported("AStationIdGivenTwice",
                 Changed(&FeedTexts::stops, R"("stop_id":"S2P")", R"("stop_id":"S1")"),
                 {{"stops.json", "a stop_id of a row before", 1, "row 4"},
                  {"stop_times.json", "a stop_id of no stop", 1, "row 2"}},
                 2, 0),
        Imported("AStationIdAsAnObject",
                 Changed(&FeedTexts::stops, R"("stop_id":"S2",)", R"("stop_id":{"id":"S2"},)"),
                 {{"stops.json", "no stop_id", 1, "row 3"}, kStationS2Dropped, kSecondStopTime}, 1,
                 0),
        Imported("AStationIdAsAnInteger",
                 Changed(&FeedTexts::stops, R"("stop_id":"S2",)", R"("stop_id":2,)"),
                 {kStationS2Dropped, kSecondStopTime}, 2, 0),
        // Stop times that cannot be placed, or name nothing.
        Imported("AStopSequenceThatIsNoNumber",
                 Changed(&FeedTexts::stopTimes, R"("stop_sequence":"2")",
                         R"("stop_sequence":"2nd")"),
                 {{"stop_times.json", "stop_sequence missing or not a number", 1, "row 2"}}, 2, 0),
        Imported("ATripNamingAnUnknownStop",
                 Changed(&FeedTexts::stopTimes, R"("stop_id":"S2P")", R"("stop_id":"NOPE")"),
                 {{"stop_times.json", "a stop_id of no stop", 1, "row 2"}}, 2, 0),
        // The trip's two stations with an unknown stop between them: no line
        // jumps over it.
        Imported("ATripNamingAnUnknownStopBetweenItsStations",
                 Changed(&FeedTexts::stopTimes,
                         R"({"trip_id":"T1","stop_id":"S2P","stop_sequence":"2"})",
                         R"({"trip_id":"T1","stop_id":"NOPE","stop_sequence":"2"},)"
                         R"({"trip_id":"T1","stop_id":"S2P","stop_sequence":"3"})"),
                 {{"stop_times.json", "a stop_id of no stop", 1, "row 2"}}, 2, 0),
        Imported("ATripNamingAnUnknownStopBesideAStopWithoutId", UnknownStopBesideAStopWithoutId(),
                 {{"stops.json", "no stop_id", 1, "row 5"},
                  {"stop_times.json", "a stop_id of no stop", 1, "row 2"}},
                 2, 0),
        Imported("AStopTimeOfAnUnknownTrip",
                 Changed(&FeedTexts::stopTimes, R"("trip_id":"T1","stop_id":"S2P")",
                         R"("trip_id":"T9","stop_id":"S2P")"),
                 {{"stop_times.json", "a trip_id of no trip", 1, "row 2"}}, 2, 0),
        Imported("ATripOfAnUnknownRoute",
                 Changed(&FeedTexts::trips, R"("route_id":"A")", R"("route_id":"Z")"),
                 {{"trips.json", "a route_id of no route", 1, "row 1"},
                  {"stop_times.json", "a trip_id of no trip", 2, "row 1"}},
                 2, 0),
        Imported("ARouteGivenTwice",
                 Replaced(&FeedTexts::routes, R"([{"route_id":"A"},{"route_id":"A"}])"),
                 {{"routes.json", "a route_id of a row before", 1, "row 2"}}, 2, 1),
        // Names of 128 units and more: a station whose name is one is left
        // out, and so is a line whose name is one.
        Imported("AStationNameOf128Units", SecondStationNamed(std::string(128, 'x')),
                 {kLongStationName, kStationS2Dropped, kSecondStopTime}, 1, 0),
        Imported("AStationNameOf128UnitsIn64Characters", SecondStationNamed(Faces(64)),
                 {kLongStationName, kStationS2Dropped, kSecondStopTime}, 1, 0),
        Imported("ALineNameOf127Units", SecondStationNamed(std::string(122, 'x')), {}, 2, 1),
        Imported("ALineNameOf128Units", SecondStationNamed(std::string(123, 'x')),
                 {{"lines", "a name of 128 units or more", 1, "A:S1:" + std::string(123, 'x')}}, 2,
                 0)),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.label); });

TEST_F(NetworkImportTest, ARefusedFeedLeavesTheNetworkFileAsItWas) {
  NetworkSummary summary;
  ASSERT_TRUE(Import(TwoStations(), &summary).ok());
  // The bytes of a good import, against which the file is compared after each refusal.
  const std::string before = ReadFile(Network());
  // Two kinds of refusal, in different files: stops that are valid JSON but hold a number for a
  // row, and stop times that break off and are no JSON at all.
  for (const FeedTexts& bad :
       {Replaced(&FeedTexts::stops, "[1]"), Replaced(&FeedTexts::stopTimes, "[{\"trip_id\":")}) {
    EXPECT_FALSE(Import(bad, &summary).ok());
    EXPECT_EQ(ReadFile(Network()), before);
    EXPECT_FALSE(fs::exists(Folder() / "network.db.partial"));
  }
}

TEST_F(NetworkImportTest, LinesWhoseNamesMeetKeepTheFirstAndCountTheOthers) {
  // Route "A:B" from "C" to "D" and route "A" from "B:C" to "D" are both "A:B:C:D".
  FeedTexts texts;
  // There are no platforms here: the trips stop at the stations themselves.
  texts.stops = R"([
{"stop_id":"C","stop_name":"C","stop_lat":"0","stop_lon":"0","location_type":"1"},
{"stop_id":"B:C","stop_name":"B:C","stop_lat":"1","stop_lon":"1","location_type":"1"},
{"stop_id":"D","stop_name":"D","stop_lat":"2","stop_lon":"2","location_type":"1"}
])";
  texts.routes = R"([{"route_id":"A:B"},{"route_id":"A"}])";
  texts.trips = R"([{"route_id":"A:B","trip_id":"T1"},{"route_id":"A","trip_id":"T2"}])";
  // The sequence is written as JSON numbers, where TwoStations writes texts; both must be read.
  texts.stopTimes = R"([
{"trip_id":"T1","stop_id":"C","stop_sequence":1},{"trip_id":"T1","stop_id":"D","stop_sequence":2},
{"trip_id":"T2","stop_id":"B:C","stop_sequence":1},{"trip_id":"T2","stop_id":"D","stop_sequence":2}
])";
  NetworkSummary summary;
  const Status status = Import(texts, &summary);
  ASSERT_TRUE(status.ok()) << status.message();
  ASSERT_EQ(summary.leftOut.size(), 1u);
  // A line comes from no single row of the feed, so the entry names the line where others give a
  // row number.
  EXPECT_EQ(Key(summary.leftOut.front()),
            Key(LeftOut{"lines", "a name of a line before", 1, "A:B:C:D"}));
  // The line kept is that of route A, although the feed lists route A:B and its trip first, so
  // "first" does not mean the order of the feed. The last field is empty because the routes have
  // no colour.
  EXPECT_EQ(ReadNetwork(Network()).lines, std::vector<std::string>{"A:B:C:D\tA\tB:C\tD\t"});
}

TEST(NetworkImportFuzzTest, TakesAnyBytesAsStops) {
  const std::string fixture = ReadFile(kFixture / "stops.json");
  // The whole fixture, then a text broken off halfway, a leading NUL (kept by giving the length,
  // 5), and an unpaired surrogate escape beside a number too large for a double.
  for (const std::string& bytes :
       {fixture, fixture.substr(0, fixture.size() / 2), std::string("\0[{}]", 5),
        std::string(R"([{"stop_id":"\ud800","location_type":1,"stop_lat":1e999}])")}) {
    // Only the return value is checked, which must be 0 for broken input just as for the good
    // fixture; what was imported is not looked at.
    EXPECT_EQ(host::transit::ImportStopsBesideFixture(
                  reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
              0);
  }
}

}  // namespace
