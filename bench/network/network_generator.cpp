/*
 * Computes the stations and lines of a grid network one at a time and hands them to callbacks, or
 * through them to a NetworkWriter. Grid derives each value by hashing the seed with a place in the
 * grid, so no value depends on what was drawn before it. Walk sets the order and the end, and
 * keeps just the western neighbour and one row of stations, so its memory grows with the grid's
 * width and not with the whole network. WriteGridNetwork puts that walk between the writer's Begin
 * and Commit.
 */
#include "network_generator.h"

#include <cmath>
#include <string>
#include <vector>

#include "com/text.h"

namespace bench_network {

namespace {

// The grid's origin and spacing, in degrees, and how far a station may stand
// from its grid point.
constexpr double kWest = 10.0;
constexpr double kNorth = 50.0;
constexpr double kSpacing = 0.002;
// A quarter of the spacing: neighbours 0.002 apart can close in by at most 0.001, so stations
// never swap places along a row or column.
constexpr double kJitter = 0.0005;

// What each seeded value is drawn for.
enum Draw : uint64_t { kDrawLon = 1, kDrawLat, kDrawStopName, kDrawColor };

// A well-mixed 64-bit value of the seed and three more: the finaliser of
// splitmix64 over their combination, the same on every platform.
uint64_t Mix(uint64_t seed, uint64_t a, uint64_t b, uint64_t draw) {
  // Each part is folded into the result of the round before, so row 1, column 2 is not mixed like
  // row 2, column 1. Unsigned arithmetic wraps, as intended here.
  uint64_t x = seed;
  for (uint64_t part : {a, b, draw}) {
    x += 0x9E3779B97F4A7C15ull + part;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
  }
  return x;
}

// In [-1, 1).
double Signed(uint64_t bits) {
  // The top 53 bits fit a double exactly; scaled by 2^-52 they lie in [0, 2). Zero bits give -1,
  // all ones give 1 - 2^-52.
  return static_cast<double>(bits >> 11) * 0x1.0p-52 - 1.0;
}

std::u16string Text(const std::string& text) {
  return com::Utf8ToUtf16(text);
}

// The hyphen keeps names unique: without it row 1, column 11 and row 11, column 1 would both be
// "S111".
std::string StationName(size_t row, size_t column) {
  return "S" + std::to_string(row) + "-" + std::to_string(column);
}

class Grid {
 public:
  explicit Grid(const GridNetwork& network)
      : seed_(network.seed),
        columns_(GridColumns(network.elements)),
        stopNames_(network.elements / 9 + 1),
        north_(columns_) {}

  size_t Columns() const { return columns_; }

  StationRecord Station(size_t row, size_t column) const {
    StationRecord station;
    station.name = Text(StationName(row, column));
    station.stopName =
        Text("Stop " + std::to_string(Mix(seed_, row, column, kDrawStopName) % stopNames_));
    station.lon = kWest + kSpacing * static_cast<double>(column) +
                  kJitter * Signed(Mix(seed_, row, column, kDrawLon));
    // Rows run south, so latitude falls: row 2 lies around 49.996.
    station.lat = kNorth - kSpacing * static_cast<double>(row) +
                  kJitter * Signed(Mix(seed_, row, column, kDrawLat));
    return station;
  }

  // The line of the route `route` (its key `routeKey`) from `from` to `to`.
  LineRecord Line(const std::string& route, uint64_t routeKey, const StationRecord& from,
                  const StationRecord& to) const {
    LineRecord line;
    line.route = Text(route);
    line.name = line.route + u":" + from.name + u":" + to.name;
    line.fromStation = from.name;
    line.toStation = to.name;
    line.color = Color(routeKey);
    line.fromLon = from.lon;
    line.fromLat = from.lat;
    line.toLon = to.lon;
    line.toLat = to.lat;
    return line;
  }

  // Rows and columns are told apart by the key's lowest bit.
  static uint64_t RowRoute(size_t row) { return uint64_t{row} << 1; }
  // Row 3 has key 6 and column 3 has key 7, so their colours are drawn separately.
  static uint64_t ColumnRoute(size_t column) { return (uint64_t{column} << 1) | 1; }

  // The stations of the row above, by column, as the walk reaches them.
  std::vector<StationRecord>& North() { return north_; }

 private:
  // The low three bits decide whether there is a colour, and the six digits come from bits 8 to
  // 31, so the two do not overlap. The lowest digit comes first: low bits 0xA1B2C301 give
  // "3C2B1A".
  std::u16string Color(uint64_t routeKey) const {
    const uint64_t bits = Mix(seed_, routeKey, 0, kDrawColor);
    if ((bits & 7) == 0) return {};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::u16string color;
    for (int shift = 8; shift < 32; shift += 4)
      color += kDigits[(bits >> shift) & 15];
    return color;
  }

  uint64_t seed_;
  // Must stay declared before north_, whose size is initialised from it.
  size_t columns_;
  // Never zero, as it divides in Station. 100,000 elements give 11,112 names, about one for three
  // stations.
  uint64_t stopNames_;
  std::vector<StationRecord> north_;
};

}  // namespace

size_t GridColumns(size_t elements) {
  // Away from the edges a station brings two lines, hence the 3: 100,000 elements give 183
  // columns.
  const auto side = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(elements) / 3.0)));
  return side > 0 ? side : 1;
}

namespace {

// `made` counts only what a callback accepted. With 5 elements there are 2 columns: S0-0, S0-1 and
// the line between them, then S1-0 and its line from S0-0, which ends the walk.
Status Walk(const GridNetwork& network,
            const std::function<Status(const StationRecord&)>& onStation,
            const std::function<Status(const LineRecord&)>& onLine, GridCounts& made) {
  Grid grid(network);
  const auto full = [&] { return made.stations + made.lines >= network.elements; };
  StationRecord west;
  for (size_t row = 0; !full(); ++row) {
    const std::string eastbound = "EW" + std::to_string(row);
    for (size_t column = 0; column < grid.Columns() && !full(); ++column) {
      StationRecord here = grid.Station(row, column);
      if (Status status = onStation(here); !status.ok()) return status;
      ++made.stations;
      // The first column has no western neighbour; there `west` still holds the end of the row
      // above.
      if (column > 0 && !full()) {
        if (Status status = onLine(grid.Line(eastbound, Grid::RowRoute(row), west, here));
            !status.ok()) {
          return status;
        }
        ++made.lines;
      }
      StationRecord& north = grid.North()[column];
      if (row > 0 && !full()) {
        const std::string southbound = "NS" + std::to_string(column);
        if (Status status = onLine(grid.Line(southbound, Grid::ColumnRoute(column), north, here));
            !status.ok()) {
          return status;
        }
        ++made.lines;
      }
      // The slot may be overwritten only after the southbound line has read it, and must be copied
      // before `here` is moved from.
      north = here;
      west = std::move(here);
    }
  }
  return Status::Ok();
}

}  // namespace

Status ForEachGridElement(const GridNetwork& network,
                          const std::function<Status(const StationRecord&)>& station,
                          const std::function<Status(const LineRecord&)>& line,
                          GridCounts* counts) {
  GridCounts made;
  Status status = Walk(network, station, line, made);
  // Filled in after a failure too, with the elements accepted until then.
  if (counts) *counts = made;
  return status;
}

Status WriteGridNetwork(const std::filesystem::path& file, const GridNetwork& network,
                        GridCounts* counts) {
  host::transit::NetworkWriter writer;
  Status status = writer.Begin(file);
  if (!status.ok()) return status;
  status = ForEachGridElement(
      network, [&](const StationRecord& station) { return writer.Add(station); },
      [&](const LineRecord& line) { return writer.Add(line); }, counts);
  // A failed walk returns without committing.
  if (!status.ok()) return status;
  return writer.Commit();
}

}  // namespace bench_network
