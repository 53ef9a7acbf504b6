// The main job's transit network: the pinned package fetched (unless kept),
// checked and unpacked in the build folder, and its subway feed imported into
// network.db of the work folder. With no package kept and none to fetch, or
// when asked to stay offline, the committed fixture is imported instead.
//
// Counts and what was left out go to `out`; each step's time, and progress
// lines while the long ones run, to `times`.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "network_import.h"
#include "pinned_package.h"

namespace host::transit {

inline constexpr const char* kNetworkFile = "network.db";

struct TransitSettings {
  std::filesystem::path work;     // where network.db goes
  std::filesystem::path data;     // the build folder: the tarball and what is unpacked of it
  std::filesystem::path fixture;  // the committed fixture, a folder of the four feed files
  bool offline = false;
  std::string npm = "npm";
  std::string integrity = kTarballIntegrity;
  std::FILE* out = stdout;
  std::FILE* times = stderr;
};

// False, with a message on `out`, when the tarball is not the pinned one, cannot
// be unpacked, or the import fails; network.db is then left as it was.
bool ImportTransitNetwork(const TransitSettings& settings, NetworkSummary* summary = nullptr);

}  // namespace host::transit
