// The seeded grid networks of the benchmarks and the main job's scale run.
#include "network_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "com/text.h"
#include "tools/schematic_host/network_reader.h"
#include "tools/schematic_host/test_folder.h"
#include "transit/network_shape.h"

namespace bench_network {
namespace {

using transit_test::NumberText;

std::string Utf8(const std::u16string& text) {
  return com::Utf16ToUtf8(text);
}

// A network as the reader of network files gives it.
struct Walked {
  Status status = Status::Ok();
  GridCounts counts;
  transit_test::NetworkRows rows;
  std::vector<StationRecord> stations;
  std::vector<LineRecord> lines;
  size_t linesBeforeTheirStations = 0;  // lines given before one of their ends
};

// Runs ForEachGridElement once and keeps what it gives in two forms: the records themselves, and
// tab-joined text rows shaped like those ReadNetwork gives for a written file, so the two can be
// compared directly. Both callbacks answer Ok, so a bad status can only come from the walk itself.
Walked Walk(const GridNetwork& network) {
  Walked walked;
  walked.status = ForEachGridElement(
      network,
      [&](const StationRecord& s) {
        walked.stations.push_back(s);
        walked.rows.stations.push_back(Utf8(s.name) + "\t" + Utf8(s.stopName) + "\t" +
                                       NumberText(s.lon) + "\t" + NumberText(s.lat));
        // The points also tell the line callback below which stations have been given so far. A
        // repeated name would overwrite its point here, so uniqueness is checked apart, on the
        // records.
        walked.rows.stationPoints[Utf8(s.name)] = {s.lon, s.lat};
        return Status::Ok();
      },
      [&](const LineRecord& l) {
        const auto& given = walked.rows.stationPoints;
        // The condition adds 0 or 1: a line with both ends unknown counts once, the same as a line
        // with one.
        walked.linesBeforeTheirStations +=
            !given.count(Utf8(l.fromStation)) || !given.count(Utf8(l.toStation));
        walked.lines.push_back(l);
        walked.rows.lines.push_back(Utf8(l.name) + "\t" + Utf8(l.route) + "\t" +
                                    Utf8(l.fromStation) + "\t" + Utf8(l.toStation) + "\t" +
                                    Utf8(l.color));
        walked.rows.linePaths[Utf8(l.name)] = {{l.fromLon, l.fromLat}, {l.toLon, l.toLat}};
        return Status::Ok();
      },
      &walked.counts);
  return walked;
}

TEST(GridNetwork, HoldsExactlyTheElementsAskedForAndEachLineJoinsTwoStationsBeforeIt) {
  for (size_t elements : {0, 1, 2, 3, 4, 7, 100, 3001}) {
    SCOPED_TRACE(elements);
    const Walked walked = Walk({elements, 7});
    ASSERT_TRUE(walked.status.ok());
    EXPECT_EQ(walked.counts.stations, walked.stations.size());
    EXPECT_EQ(walked.counts.lines, walked.lines.size());
    EXPECT_EQ(walked.stations.size() + walked.lines.size(), elements);
    // Stations and lines together make up the count, so this bound keeps lines from crowding out
    // stations: for 1 element it leaves only one station and no line, and for 0 it reads 0 <= 0.
    EXPECT_LE(walked.lines.size(), 2 * walked.stations.size());
    EXPECT_EQ(walked.linesBeforeTheirStations, 0u);

    std::map<std::u16string, const StationRecord*> stations;
    for (const StationRecord& station : walked.stations) {
      EXPECT_LT(station.name.size(), host::transit::kNameUnits);
      // emplace answers false for a name already in the map, which is how a duplicate shows. The
      // pointers stay good because walked is const and its vector no longer grows.
      EXPECT_TRUE(stations.emplace(station.name, &station).second) << Utf8(station.name);
    }
    std::set<std::u16string> lineNames;
    for (const LineRecord& line : walked.lines) {
      EXPECT_LT(line.name.size(), host::transit::kNameUnits);
      EXPECT_TRUE(lineNames.insert(line.name).second) << Utf8(line.name);
      EXPECT_EQ(line.name, line.route + u":" + line.fromStation + u":" + line.toStation);
      EXPECT_TRUE(line.color.empty() || line.color.size() == 6) << Utf8(line.color);
      const auto from = stations.find(line.fromStation);
      const auto to = stations.find(line.toStation);
      // This assertion ends the test on failure, since the checks below dereference both
      // iterators.
      ASSERT_TRUE(from != stations.end() && to != stations.end()) << Utf8(line.name);
      EXPECT_EQ(line.fromLon, from->second->lon);
      EXPECT_EQ(line.fromLat, from->second->lat);
      EXPECT_EQ(line.toLon, to->second->lon);
      EXPECT_EQ(line.toLat, to->second->lat);
      // Neighbours on the grid, never further apart than two steps of it.
      EXPECT_LT(std::hypot(line.toLon - line.fromLon, line.toLat - line.fromLat), 0.004);
    }
  }
}

TEST(GridNetwork, TheSeedAloneDecidesPositionsStopNamesAndColours) {
  const Walked first = Walk({2000, 11});
  const Walked again = Walk({2000, 11});
  const Walked other = Walk({2000, 12});
  EXPECT_EQ(first.rows.stations, again.rows.stations);
  EXPECT_EQ(first.rows.lines, again.rows.lines);
  // The loop indexes both lists with the same i, so unequal sizes must stop the test here.
  ASSERT_EQ(first.stations.size(), other.stations.size());
  size_t moved = 0;
  for (size_t i = 0; i < first.stations.size(); ++i) {
    EXPECT_EQ(first.stations[i].name, other.stations[i].name);
    moved += first.stations[i].lon != other.stations[i].lon;
  }
  EXPECT_GT(moved, first.stations.size() / 2);
  // Line rows hold names, route, ends and colour but no coordinates, so moved stations alone would
  // not make them differ.
  EXPECT_NE(first.rows.lines, other.rows.lines);

  // Stop names repeat, and some routes have no colour.
  std::set<std::u16string> stopNames;
  for (const StationRecord& station : first.stations)
    stopNames.insert(station.stopName);
  EXPECT_LT(stopNames.size(), first.stations.size());
  size_t uncoloured = 0;
  for (const LineRecord& line : first.lines)
    uncoloured += line.color.empty();
  EXPECT_GT(uncoloured, 0u);
  EXPECT_LT(uncoloured, first.lines.size());
}

TEST(GridNetwork, ACallbacksFailureEndsTheWalkWithWhatWasGivenCounted) {
  size_t given = 0;
  GridCounts counts;
  // The third station is turned down: the walk gives station 1, station 2 and the line between
  // them, then stops at station 3. The callback has then been called three times, yet only two
  // stations are counted, because a refused element is left out.
  const Status status = ForEachGridElement(
      {100, 1},
      [&](const StationRecord&) { return ++given == 3 ? Status::Failed("full") : Status::Ok(); },
      [](const LineRecord&) { return Status::Ok(); }, &counts);
  EXPECT_EQ(status.message(), "full");
  EXPECT_EQ(counts.stations, 2u);
  EXPECT_EQ(counts.lines, 1u);  // between the first two stations of the first row
}

class GridNetworkFile : public transit_test::FolderTest {};

TEST_F(GridNetworkFile, HoldsTheWalkedNetworkInTheShapeOfTheMainJobsNetworkFile) {
  const GridNetwork network{500, 3};
  const std::filesystem::path file = Folder() / "network.db";
  GridCounts counts;
  const Status status = WriteGridNetwork(file, network, &counts);
  ASSERT_TRUE(status.ok()) << status.message();
  // concat changes its path in place, so it works on a copy of file. After a successful write no
  // file with the .partial ending may remain beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file).concat(".partial")));

  const Walked walked = Walk(network);
  EXPECT_EQ(counts.stations, walked.counts.stations);
  EXPECT_EQ(counts.lines, walked.counts.lines);
  const transit_test::NetworkRows rows = transit_test::ReadNetwork(file);
  // The row lists are compared in order, so the file must read back in the order of the walk.
  EXPECT_EQ(rows.stations, walked.rows.stations);
  EXPECT_EQ(rows.lines, walked.rows.lines);
  EXPECT_EQ(rows.stationPoints, walked.rows.stationPoints);
  EXPECT_EQ(rows.linePaths, walked.rows.linePaths);
}

}  // namespace
}  // namespace bench_network
