/*
 * Feeds arbitrary bytes as the stops text of a fixture feed through the whole import, and aborts
 * when what is on disk disagrees with the returned status.
 */
#include "network_import_fuzz.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "network_import.h"

namespace host::transit {

namespace {

namespace fs = std::filesystem;

const FeedTexts& Fixture() {
  static const FeedTexts texts = [] {
    FeedTexts read;
    if (!ReadFeedFolder(ORVO_TRANSIT_FIXTURE, &read).ok()) std::abort();
    return read;
  }();
  return texts;
}

}  // namespace

int ImportStopsBesideFixture(const uint8_t* data, size_t size) {
  FeedTexts texts = Fixture();
  texts.stops.assign(reinterpret_cast<const char*>(data), size);
  // The process ID keeps fuzzers running side by side off each other's file.
  const fs::path network =
      fs::temp_directory_path() / ("network_import_" + std::to_string(getpid()) + ".db");
  Progress quiet("import", std::chrono::hours(1));
  NetworkSummary summary;
  const Status status = ImportNetwork(texts, network, quiet, &summary);
  std::error_code error;
  // A refusal leaves nothing behind; a success, the whole file.
  if (fs::exists(fs::path(network).concat(".partial"), error)) std::abort();
  // Checked both ways, so a refusal must leave no file either; that needs the removal below, which
  // clears each run's result before the next.
  if (status.ok() != fs::exists(network, error)) std::abort();
  fs::remove(network, error);
  return 0;
}

}  // namespace host::transit
