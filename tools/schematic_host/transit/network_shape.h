// The shape of a network file ("network.db"): the stations of a transit network
// and the lines between them, as two feature classes of a host workspace. The
// transit import writes it, the seeded network generator of the benchmarks
// writes the same, and the element classes' queries read it.
//
// "stations": one point per station at its longitude and latitude (degrees).
//   NAME       the station's stop_id: unique, under kNameUnits units
//   STOP_NAME  the name people read (names repeat between stations)
//   LON, LAT   the position, which the point repeats
// "lines": one polyline per route and pair of stations that a trip of the route
// serves one after the other, drawn from the first station to the second.
//   NAME       "route:from:to": unique, under kNameUnits units
//   ROUTE      the route's ID
//   FROM_STATION, TO_STATION   the NAMEs of the two stations, in the trip's order
//   COLOR      the route's colour as six hexadecimal digits; no value without one
//
// Positions count from 0 (ID first) and readers may address fields by them. The
// shape fields carry no spatial reference: coordinates are plain longitude and
// latitude.
#pragma once

#include <array>
#include <cstddef>

#include "interfaces/table_layouts.h"

namespace host::transit {

inline constexpr const OLECHAR* kStationsTable = u"stations";
inline constexpr const OLECHAR* kLinesTable = u"lines";

// Element names have fewer UTF-16 units than this; a longer one cannot be an
// element's name, so its row is left out.
inline constexpr size_t kNameUnits = 128;

enum StationField : LONG {
  kStationId,
  kStationName,
  kStationStopName,
  kStationLon,
  kStationLat,
  kStationShape,
};

enum LineField : LONG {
  kLineId,
  kLineName,
  kLineRoute,
  kLineFromStation,
  kLineToStation,
  kLineColor,
  kLineShape,
};

namespace shape_detail {

using namespace orvo::layout_detail;

inline constexpr LONG kNameLength = static_cast<LONG>(kNameUnits);

inline constexpr std::array<orvo::ColumnDescriptor, 6> kStationColumns = {
    IdColumn(),
    StringColumn(u"NAME", 0, kNameLength),
    StringColumn(u"STOP_NAME", 1, 255),
    DoubleColumn(u"LON"),
    DoubleColumn(u"LAT"),
    Column(u"SHAPE", orvo::kColumnGeometry, 1),
};
inline constexpr std::array<orvo::ColumnDescriptor, 7> kLineColumns = {
    IdColumn(),
    StringColumn(u"NAME", 0, kNameLength),
    StringColumn(u"ROUTE", 0, kNameLength),
    StringColumn(u"FROM_STATION", 0, kNameLength),
    StringColumn(u"TO_STATION", 0, kNameLength),
    StringColumn(u"COLOR", 1, 6),
    Column(u"SHAPE", orvo::kColumnGeometry, 1),
};
inline constexpr orvo::IndexDescriptor kStationIndexes[] = {
    Index(u"StationsByName", true, kNameField),
};
inline constexpr orvo::IndexDescriptor kLineIndexes[] = {
    Index(u"LinesByName", true, kNameField),
};

}  // namespace shape_detail

inline constexpr orvo::TableDescriptor kStationsLayout = orvo::layout_detail::Table(
    kStationsTable, shape_detail::kStationColumns, shape_detail::kStationIndexes, 1);
inline constexpr orvo::TableDescriptor kLinesLayout = orvo::layout_detail::Table(
    kLinesTable, shape_detail::kLineColumns, shape_detail::kLineIndexes, 1);

}  // namespace host::transit
