// schematic_host: runs the library's main job end to end, the way a host application
// uses an in-process server: load the module by path, register it, and create
// and drive its objects through CoCreateInstance and their interfaces.
//
//   schematic_host --module <path of liborvoSchematic.so> [--work <folder>]
//                  [--data <folder>] [--offline] [--reopen] [--diagram-only]
//
// --data names the build folder where the transit package is kept and unpacked;
// --offline imports the committed transit fixture without looking for it.
// --reopen only opens the saved network diagram of the work folder again, as
// the job's second process does; --diagram-only runs only the network diagram
// steps, on the network.db already in the work folder (the scale run's).
#include <string>
#include <string_view>

#include "com/text.h"
#include "console.h"
#include "jobs.h"
#include "server_module.h"

namespace {

struct Options {
  std::string module;
  std::string work = ".";
  std::string data;  // the work folder unless given
  bool offline = false;
  bool reopen = false;
  bool diagramOnly = false;
};

// The switch an option sets; null for an option that takes a value.
bool* FlagOf(std::string_view option, Options& options) {
  if (option == "--offline") return &options.offline;
  if (option == "--reopen") return &options.reopen;
  if (option == "--diagram-only") return &options.diagramOnly;
  return nullptr;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (bool* flag = FlagOf(option, options)) {
      *flag = true;
      continue;
    }
    if (i + 1 == argc) return false;
    const char* value = argv[++i];
    if (option == "--module") {
      options.module = value;
    } else if (option == "--work") {
      options.work = value;
    } else if (option == "--data") {
      options.data = value;
    } else {
      return false;
    }
  }
  return !options.module.empty();
}

host::JobSettings SettingsOf(const Options& options) {
  host::JobSettings settings;
  settings.module = options.module;
  settings.work = options.work;
  settings.transit.work = options.work;
  settings.transit.data = options.data.empty() ? options.work : options.data;
  settings.transit.fixture = ORVO_TRANSIT_FIXTURE;
  settings.transit.offline = options.offline;
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    host::Line(
        "usage: schematic_host --module <path of liborvoSchematic.so> [--work <folder>] "
        "[--data <folder>] [--offline] [--reopen] [--diagram-only]");
    return 2;
  }
  host::ServerModule server(com::Utf8ToUtf16(options.module));
  if (!server.IsLoaded()) {
    host::Line("cannot load " + options.module + ": " + server.Error());
    return 1;
  }
  host::Line("loaded " + options.module);
  if (options.reopen) return host::ShowReopenedNetworkDiagram(options.work) ? 0 : 1;
  if (options.diagramOnly) return host::ShowNetworkDiagram(SettingsOf(options)) ? 0 : 1;
  return host::RunJobs(server, SettingsOf(options)) ? 0 : 1;
}
