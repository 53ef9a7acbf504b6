/*
 * Turns the four texts of a feed into a network file by staging them as tables in an SQLite
 * database and deriving stations, trips, stop times and lines there in SQL. Import::Run takes the
 * steps in a fixed order, because the SQL of each derivation reads tables that earlier steps
 * created. A row that cannot be used is not deleted but given a fault text; Summarise counts these
 * by file and reason, and Write passes on only what has no fault. The first failed Status stops
 * the steps after it.
 */
#include "network_import.h"

#include <fstream>

#include "feed_files.h"
#include "json_syntax.h"
#include "network_shape.h"
#include "network_writer.h"
#include "staging_database.h"

namespace host::transit {

namespace {

namespace fs = std::filesystem;

// The staging runs in these steps; progress lines name the one under way.
constexpr int kSteps = 9;

// StepText(3, "staging trips.json") gives "staging trips.json (3 of 9)". The nine are four files,
// four derivations and the writing, so a step added to Run needs a higher kSteps.
std::string StepText(int step, const std::string& what) {
  return what + " (" + std::to_string(step) + " of " + std::to_string(kSteps) + ")";
}

// A column of a staged file: its name and how a row's value is read.
struct Column {
  const char* name;
  bool number;  // else text
};

struct FeedFile {
  const char* file;
  // Names the member of FeedTexts that holds the file, so ReadFeedFolder fills and Stage reads the
  // same text through one table entry.
  std::string FeedTexts::*text;
  const char* table;
  std::vector<Column> columns;
};

// The order sets staging steps 1 to 4. The table and column names appear again in the SQL below,
// so a rename has to be made in both places.
const std::vector<FeedFile>& FeedFiles() {
  static const std::vector<FeedFile> files = {
      {kStopsFile,
       &FeedTexts::stops,
       "stop_rows",
       {{"stop_id", false},
        {"stop_name", false},
        {"stop_lon", true},
        {"stop_lat", true},
        {"location_type", false},
        {"parent_station", false}}},
      {kRoutesFile,
       &FeedTexts::routes,
       "route_rows",
       {{"route_id", false}, {"route_color", false}}},
      {kTripsFile, &FeedTexts::trips, "trip_rows", {{"trip_id", false}, {"route_id", false}}},
      {kStopTimesFile,
       &FeedTexts::stopTimes,
       "stop_time_rows",
       {{"trip_id", false}, {"stop_id", false}, {"stop_sequence", true}}},
  };
  return files;
}

// One row per element of the file's array: its position (from 1), its JSON
// type, and for an object the columns' values. The column names are ours,
// never the data's.
std::string StagingSql(const FeedFile& feed) {
  // For routes.json this makes route_rows with row, type, route_id and route_color. json_each
  // counts the keys of an array from 0, hence the + 1. An element that is no object still gets a
  // row, with null columns, for Stage to find and refuse.
  std::string sql =
      "CREATE TEMP TABLE " + std::string(feed.table) + " AS SELECT key + 1 AS row, type";
  for (const Column& column : feed.columns) {
    sql += std::string(", CASE WHEN type = 'object' THEN ") +
           (column.number ? "feed_number" : "feed_text") + "(json_extract(value, '$." +
           column.name + "')) END AS " + column.name;
  }
  return sql + " FROM json_each(?1)";
}

const std::string& NameUnits() {
  static const std::string units = std::to_string(kNameUnits);
  return units;
}

// What each file's rows give once staged, with the reason a row is left out.
std::string StationsSql() {
  // The CASE gives the first reason that fits: of rows 3 and 8 with one stop_id, row 8 is at
  // fault. Names and coordinates are required of stations only, the rows whose location_type is 1.
  // stop_stations then leads a station, or a stop without a parent, to its own ID and any other
  // stop to its parent_station. A parentless stop that is no station finds no match there, so the
  // closing UPDATE marks it, which has to wait until stop_stations is filled.
  return R"(
CREATE INDEX stop_rows_by_id ON stop_rows(stop_id);
CREATE TEMP TABLE stops AS
SELECT row, stop_id, stop_name, stop_lon AS lon, stop_lat AS lat,
       location_type IS '1' AS is_station, parent_station,
       CASE
         WHEN coalesce(stop_id, '') = '' THEN 'no stop_id'
         WHEN row > (SELECT min(o.row) FROM stop_rows o WHERE o.stop_id = r.stop_id)
           THEN 'a stop_id of a row before'
         WHEN location_type IS NOT '1' THEN NULL
         WHEN stop_name IS NULL THEN 'no stop_name'
         WHEN stop_lon IS NULL OR stop_lat IS NULL THEN 'stop_lon or stop_lat missing or not a number'
         WHEN utf16_units(stop_id) >= )" +
         NameUnits() + R"( THEN 'a stop_id of )" + NameUnits() + R"( units or more'
       END AS fault
FROM stop_rows r;
CREATE TEMP TABLE stations (key INTEGER PRIMARY KEY, row, stop_id UNIQUE, stop_name, lon, lat);
INSERT INTO stations (row, stop_id, stop_name, lon, lat)
SELECT row, stop_id, stop_name, lon, lat FROM stops WHERE fault IS NULL AND is_station ORDER BY row;
CREATE TEMP TABLE stop_stations AS
SELECT s.stop_id, st.key AS station
FROM stops s JOIN stations st ON st.stop_id =
  CASE WHEN s.is_station OR coalesce(s.parent_station, '') = '' THEN s.stop_id
       ELSE s.parent_station END
WHERE s.fault IS NULL;
CREATE UNIQUE INDEX stop_stations_by_stop ON stop_stations(stop_id);
UPDATE stops SET fault = 'a stop of no station'
WHERE fault IS NULL AND NOT EXISTS (SELECT 1 FROM stop_stations ss WHERE ss.stop_id = stops.stop_id);
)";
}

// Routes are settled first, since a trip is kept only with a kept route. A route_color that is not
// six hex digits becomes null and costs the route nothing. Repeats are judged against the lowest
// row holding the ID, kept or not: if a trip_id stands in row 2 with an unknown route and again in
// row 5, row 2 is 'a route_id of no route', row 5 is a repeat, and neither is kept.
constexpr const char* kTripsSql = R"(
CREATE INDEX route_rows_by_id ON route_rows(route_id);
CREATE TEMP TABLE routes AS
SELECT row, route_id,
       CASE WHEN route_color GLOB '[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]'
            THEN route_color END AS color,
       CASE
         WHEN coalesce(route_id, '') = '' THEN 'no route_id'
         WHEN row > (SELECT min(o.row) FROM route_rows o WHERE o.route_id = r.route_id)
           THEN 'a route_id of a row before'
       END AS fault
FROM route_rows r;
CREATE TEMP TABLE kept_routes (key INTEGER PRIMARY KEY, route_id UNIQUE, color);
INSERT INTO kept_routes (route_id, color) SELECT route_id, color FROM routes WHERE fault IS NULL;
CREATE INDEX trip_rows_by_id ON trip_rows(trip_id);
CREATE TEMP TABLE trips AS
SELECT row, trip_id, route_id,
       CASE
         WHEN coalesce(trip_id, '') = '' THEN 'no trip_id'
         WHEN row > (SELECT min(o.row) FROM trip_rows o WHERE o.trip_id = r.trip_id)
           THEN 'a trip_id of a row before'
         WHEN coalesce(route_id, '') = '' THEN 'no route_id'
         WHEN NOT EXISTS (SELECT 1 FROM kept_routes k WHERE k.route_id = r.route_id)
           THEN 'a route_id of no route'
       END AS fault
FROM trip_rows r;
CREATE TEMP TABLE kept_trips (key INTEGER PRIMARY KEY, trip_id UNIQUE, route);
INSERT INTO kept_trips (trip_id, route)
SELECT t.trip_id, k.key FROM trips t JOIN kept_routes k ON k.route_id = t.route_id
WHERE t.fault IS NULL;
)";

// A stop time that names no stop with a station keeps its place in its trip
// with no station, so that the pairs on either side of it are not joined. Trips,
// routes and stations go by their integer keys from here on, which sorts and
// compares far faster than their IDs.
constexpr const char* kStopTimesSql = R"(
CREATE TEMP TABLE stop_times AS
SELECT r.row, t.key AS trip, t.route, r.stop_sequence AS seq, ss.station,
       CASE
         WHEN coalesce(r.trip_id, '') = '' THEN 'no trip_id'
         WHEN t.key IS NULL THEN 'a trip_id of no trip'
         WHEN r.stop_sequence IS NULL THEN 'stop_sequence missing or not a number'
         WHEN coalesce(r.stop_id, '') = '' THEN 'no stop_id'
         WHEN ss.station IS NOT NULL THEN NULL
         WHEN NOT EXISTS (SELECT 1 FROM stop_rows s WHERE s.stop_id = r.stop_id)
           THEN 'a stop_id of no stop'
         ELSE 'a stop that is left out'
       END AS fault
FROM stop_time_rows r
LEFT JOIN kept_trips t ON t.trip_id = r.trip_id
LEFT JOIN stop_stations ss ON ss.stop_id = r.stop_id;
)";

// lead pairs each stop time with the next of its trip, by seq and, where that is equal, by row in
// the file. A trip through A, A, B, C gives A to B and B to C, as the pair of equal stations is
// dropped. DISTINCT folds the same pair from many trips of a route into one, while B to A remains
// a line of its own.
std::string LinesSql() {
  // A line's name is route, from and to joined by colons. IDs may hold colons themselves, so two
  // lines can get one name: route R from A to B:C and route R from A:B to C are both "R:A:B:C".
  // The first by route, from_station and to_station keeps it, here the one from A, and the other
  // is at fault.
  return R"(
CREATE TEMP TABLE pairs AS
SELECT DISTINCT route, station AS from_station, next_station AS to_station
FROM (SELECT route, station,
             lead(station) OVER (PARTITION BY trip ORDER BY seq, row) AS next_station
      FROM stop_times WHERE trip IS NOT NULL AND seq IS NOT NULL)
WHERE station IS NOT NULL AND next_station IS NOT NULL AND station <> next_station;
CREATE TEMP TABLE lines AS
SELECT name, route, from_station, to_station, color, from_lon, from_lat, to_lon, to_lat,
       CASE
         WHEN utf16_units(name) >= )" +
         NameUnits() + R"( THEN 'a name of )" + NameUnits() + R"( units or more'
         WHEN row_number() OVER (PARTITION BY name ORDER BY route, from_station, to_station) > 1
           THEN 'a name of a line before'
       END AS fault
FROM (SELECT k.route_id || ':' || a.stop_id || ':' || b.stop_id AS name,
             k.route_id AS route, a.stop_id AS from_station, b.stop_id AS to_station, k.color,
             a.lon AS from_lon, a.lat AS from_lat, b.lon AS to_lon, b.lat AS to_lat
      FROM pairs p
      JOIN kept_routes k ON k.key = p.route
      JOIN stations a ON a.key = p.from_station
      JOIN stations b ON b.key = p.to_station);
)";
}

// What was left out, by file and reason, each file's in the order of their
// first rows.
constexpr const char* kLeftOutSql = R"(
SELECT file, fault, rows, first FROM (
  SELECT rank, file, fault, count(*) AS rows, 'row ' || min(row) AS first, min(row) AS ordinal
  FROM (SELECT 1 AS rank, 'stops.json' AS file, fault, row FROM stops WHERE fault IS NOT NULL
        UNION ALL SELECT 2, 'routes.json', fault, row FROM routes WHERE fault IS NOT NULL
        UNION ALL SELECT 3, 'trips.json', fault, row FROM trips WHERE fault IS NOT NULL
        UNION ALL SELECT 4, 'stop_times.json', fault, row FROM stop_times WHERE fault IS NOT NULL)
  GROUP BY rank, fault
  UNION ALL
  SELECT 5, 'lines', fault, count(*), min(name), 0 FROM lines WHERE fault IS NOT NULL
  GROUP BY fault)
ORDER BY rank, ordinal, fault
)";

// The texts, the progress and the summary belong to the caller and must outlive the object. The
// staged tables are temporary ones in staging_, so all steps have to go through this one database.
class Import {
 public:
  Import(const FeedTexts& texts, Progress& progress, NetworkSummary* summary)
      : texts_(texts), progress_(progress), summary_(summary) {}

  Status Run(const fs::path& networkFile) {
    Status status = staging_.Open();
    int step = 0;
    for (const FeedFile& feed : FeedFiles()) {
      if (status.ok()) status = Stage(++step, feed);
    }
    if (status.ok()) status = Derive(++step, "finding the stations", StationsSql());
    if (status.ok()) status = Derive(++step, "finding the trips", kTripsSql);
    if (status.ok()) status = Derive(++step, "placing the stop times", kStopTimesSql);
    if (status.ok()) status = Derive(++step, "finding the lines", LinesSql());
    // Takes no step number and comes before the writing, so the summary is filled even when the
    // writing then fails.
    if (status.ok()) status = Summarise();
    if (status.ok()) {
      writing_ = StepText(++step, "writing " + networkFile.filename().string());
      staging_.Watch(&progress_, writing_);
      status = Write(networkFile);
    }
    return status;
  }

 private:
  // Stages the file, refusing it unless it is an array of objects.
  Status Stage(int step, const FeedFile& feed) {
    staging_.Watch(&progress_, StepText(step, "staging " + std::string(feed.file)));
    const std::string& text = texts_.*feed.text;
    // The grammar first (json_syntax.h); SQLite's own check stays for what it
    // will not read, such as nesting deeper than its limit.
    if (!IsJsonText(text)) return NotJson(feed);
    StagingQuery query;
    // json_type raises an error on malformed text, so json_valid is asked first; a text that
    // SQLite does not accept gives null, and the file is refused as not JSON.
    Status status =
        staging_.Prepare("SELECT CASE WHEN json_valid(?1) THEN json_type(?1) END", &query);
    if (status.ok()) status = query.BindText(1, text);
    if (!status.ok()) return status;
    if (!query.Step(&status)) return status;
    if (query.IsNull(0)) return NotJson(feed);
    if (query.Text(0) != "array") {
      return Status::Failed(std::string(feed.file) + " is not an array of objects (it is " +
                            Article(query.Text(0)) + ")");
    }
    status = staging_.Prepare(StagingSql(feed), &query);
    if (status.ok()) status = query.BindText(1, text);
    if (status.ok()) status = query.Run();
    if (status.ok()) {
      // Looks for the first such element only: [{}, 5] in stops.json fails with "stops.json row 2
      // is not an object (it is an integer)". An empty array passes, with no rows.
      status = staging_.Prepare(std::string("SELECT row, type FROM ") + feed.table +
                                    " WHERE type <> 'object' ORDER BY row LIMIT 1",
                                &query);
    }
    if (status.ok() && query.Step(&status)) {
      return Status::Failed(std::string(feed.file) + " row " + std::to_string(query.Integer(0)) +
                            " is not an object (it is " + Article(query.Text(1)) + ")");
    }
    return status;
  }

  static Status NotJson(const FeedFile& feed) {
    return Status::Failed(std::string(feed.file) + " is not JSON");
  }

  static std::string Article(const std::string& type) {
    return (type == "integer" || type == "object" || type == "array" ? "an " : "a ") + type;
  }

  Status Derive(int step, const std::string& what, const std::string& sql) {
    staging_.Watch(&progress_, StepText(step, what));
    return staging_.Run(sql);
  }

  Status Count(const std::string& sql, int64_t* count) {
    StagingQuery query;
    Status status = staging_.Prepare(sql, &query);
    if (status.ok() && query.Step(&status)) *count = query.Integer(0);
    return status;
  }

  // Stations, lines and routes count what is to be written, a route only if it has a line left;
  // stop times count every staged row, faulty ones included.
  Status Summarise() {
    Status status = Count("SELECT count(*) FROM stations", &summary_->stations);
    if (status.ok())
      status = Count("SELECT count(*) FROM lines WHERE fault IS NULL", &summary_->lines);
    if (status.ok()) {
      status =
          Count("SELECT count(DISTINCT route) FROM lines WHERE fault IS NULL", &summary_->routes);
    }
    if (status.ok()) status = Count("SELECT count(*) FROM stop_time_rows", &summary_->stopTimes);
    StagingQuery query;
    if (status.ok()) status = staging_.Prepare(kLeftOutSql, &query);
    while (status.ok() && query.Step(&status)) {
      // The columns come in the order of kLeftOutSql; the last is a text such as "row 12" for a
      // file, and a line's name for lines.
      summary_->leftOut.push_back({query.Text(0), query.Text(1), query.Integer(2), query.Text(3)});
    }
    return status;
  }

  // Stations go in the order of the file and lines by their IDs, so the same feed gives the same
  // sequence. Commit is reached only when both loops ended without a failure; otherwise the writer
  // goes out of scope uncommitted.
  Status Write(const fs::path& networkFile) {
    NetworkWriter writer;
    Status status = writer.Begin(networkFile);
    StagingQuery query;
    if (status.ok()) {
      status = staging_.Prepare("SELECT stop_id, stop_name, lon, lat FROM stations ORDER BY row",
                                &query);
    }
    while (status.ok() && query.Step(&status)) {
      status =
          writer.Add(StationRecord{query.Text16(0), query.Text16(1), query.Real(2), query.Real(3)});
      progress_.Tick(writing_);
    }
    if (status.ok()) {
      status = staging_.Prepare(
          "SELECT name, route, from_station, to_station, color, from_lon, from_lat, to_lon, "
          "to_lat FROM lines WHERE fault IS NULL ORDER BY route, from_station, to_station",
          &query);
    }
    while (status.ok() && query.Step(&status)) {
      progress_.Tick(writing_);
      status = writer.Add(LineRecord{query.Text16(0), query.Text16(1), query.Text16(2),
                                     query.Text16(3), query.Text16(4), query.Real(5), query.Real(6),
                                     query.Real(7), query.Real(8)});
    }
    if (status.ok()) status = writer.Commit();
    return status;
  }

  const FeedTexts& texts_;
  Progress& progress_;
  NetworkSummary* summary_;
  StagingDatabase staging_;
  std::string writing_;
};

// The whole file, read straight into the text (the largest feed file is
// 82 MB; no second copy is made).
Status ReadFile(const fs::path& file, std::string* text) {
  std::ifstream in(file, std::ios::binary);
  std::error_code error;
  const uintmax_t size = fs::file_size(file, error);
  if (!in || error) return Status::Failed("cannot read " + file.string());
  text->resize(static_cast<size_t>(size));
  in.read(text->data(), static_cast<std::streamsize>(size));
  // resize filled the text with NUL bytes, so a short read would leave some of them at its end; it
  // is refused instead.
  if (in.gcount() != static_cast<std::streamsize>(size)) {
    return Status::Failed("cannot read " + file.string());
  }
  return Status::Ok();
}

}  // namespace

Status ReadFeedFolder(const fs::path& folder, FeedTexts* texts) {
  for (const FeedFile& feed : FeedFiles()) {
    Status status = ReadFile(folder / feed.file, &(texts->*feed.text));
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

Status ImportNetwork(const FeedTexts& texts, const fs::path& networkFile, Progress& progress,
                     NetworkSummary* summary) {
  *summary = NetworkSummary();
  Import import(texts, progress, summary);
  return import.Run(networkFile);
}

Status ImportNetwork(const fs::path& folder, const fs::path& networkFile, Progress& progress,
                     NetworkSummary* summary) {
  // Lives in this frame because Import keeps only a reference to it. When a file cannot be read,
  // the summary is left as it was.
  FeedTexts texts;
  Status status = ReadFeedFolder(folder, &texts);
  return status.ok() ? ImportNetwork(texts, networkFile, progress, summary) : status;
}

}  // namespace host::transit
