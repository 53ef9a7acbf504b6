// The four files of a transit feed that the import reads, as the feeds name them.
#pragma once

#include <array>

namespace host::transit {

inline constexpr const char* kStopsFile = "stops.json";
inline constexpr const char* kTripsFile = "trips.json";
inline constexpr const char* kStopTimesFile = "stop_times.json";
inline constexpr const char* kRoutesFile = "routes.json";
inline constexpr std::array<const char*, 4> kFeedFiles = {kStopsFile, kTripsFile, kStopTimesFile,
                                                          kRoutesFile};

}  // namespace host::transit
