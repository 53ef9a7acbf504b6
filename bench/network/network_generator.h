// The seeded network generator: a transit network laid out as a grid, in the
// shape of the main job's network file (tools/schematic_host/transit/
// network_shape.h), so that benchmarks and the main job's scale run can make
// networks of any size, the same ones on every run and every machine.
//
// Stations stand row by row on a grid of GridColumns(elements) columns; each row
// is a route running west to east and each column a route running north to
// south. Every station is followed by the line from its western neighbour and
// then the line from its northern neighbour, so every line joins two stations
// written before it; the network ends as soon as it holds `elements` stations
// and lines together. The seed places each station near its grid point, names
// it for people from a pool of names that repeat, and colours the routes (one
// in eight has no colour). Every value is a function of the seed and its
// place in the grid alone.
//
// Names: station "S<row>-<column>", route "EW<row>" or "NS<column>", line
// "<route>:<from>:<to>" (the shape's "route:from:to").
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "transit/network_writer.h"
#include "transit/status.h"

namespace bench_network {

using host::transit::LineRecord;
using host::transit::StationRecord;
using host::transit::Status;

struct GridNetwork {
  size_t elements = 0;  // stations and lines together
  uint64_t seed = 1;
};

// The columns of the grid of a network of `elements` elements: about a third
// of them are stations, on a square grid.
size_t GridColumns(size_t elements);

struct GridCounts {
  size_t stations = 0;
  size_t lines = 0;
};

// Hands every station and line of the network to its callback, in the order
// above; the first failure a callback answers ends the walk and is answered.
Status ForEachGridElement(const GridNetwork& network,
                          const std::function<Status(const StationRecord&)>& station,
                          const std::function<Status(const LineRecord&)>& line,
                          GridCounts* counts = nullptr);

// Writes the network file `file` through the transit NetworkWriter.
Status WriteGridNetwork(const std::filesystem::path& file, const GridNetwork& network,
                        GridCounts* counts = nullptr);

}  // namespace bench_network
