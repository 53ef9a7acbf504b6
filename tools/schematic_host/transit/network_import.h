// The import of a transit feed into a network file (network_shape.h).
//
// Stations are the stops of location_type "1", named by their stop_id. Lines
// follow each trip in stop_sequence order: one line per route and pair of
// stations served one after the other, a stop's station being its
// parent_station or the stop itself; a pair of one station twice is no line,
// and a pair served again is the same line.
//
// The files' texts are staged in a private SQLite database in memory with
// SQLite's JSON functions (every text and value bound), and the rows go into
// the network file through the host's geodatabase in one edit session.
//
// A file that is not a JSON array of objects is refused, with the file and the
// row. A row that cannot give what it should (a field missing, a number that is
// not one, a name of kNameUnits units or more, a reference to nothing, an ID
// given twice) is left out and counted; a stop time that is left out breaks
// its trip there, so no line jumps over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "progress.h"
#include "status.h"

namespace host::transit {

// The JSON text of the feed's four files.
struct FeedTexts {
  std::string stops;
  std::string trips;
  std::string stopTimes;
  std::string routes;
};

// Rows left out for one reason.
struct LeftOut {
  std::string file;  // the feed file, or "lines"
  std::string reason;
  int64_t count = 0;
  std::string first;  // where the first is: "row 12" (counting from 1), or a line's name
};

struct NetworkSummary {
  int64_t stations = 0;
  int64_t lines = 0;
  int64_t routes = 0;     // routes that have lines
  int64_t stopTimes = 0;  // rows of stop_times.json
  std::vector<LeftOut> leftOut;
};

// Reads the four files of the folder.
Status ReadFeedFolder(const std::filesystem::path& folder, FeedTexts* texts);

// Writes the network of the feed into `networkFile`, replacing it only when the
// whole import succeeds.
Status ImportNetwork(const FeedTexts& texts, const std::filesystem::path& networkFile,
                     Progress& progress, NetworkSummary* summary);
Status ImportNetwork(const std::filesystem::path& folder, const std::filesystem::path& networkFile,
                     Progress& progress, NetworkSummary* summary);

}  // namespace host::transit
