// schematic_host: runs the library's main job end to end, the way a host application
// uses an in-process server: load the module by path, register it, and create
// and drive its objects through CoCreateInstance and their interfaces.
//
//   schematic_host --module <path of liborvoSchematic.so> [--work <folder>]
#include <cstring>
#include <string>

#include "com/text.h"
#include "console.h"
#include "jobs.h"
#include "server_module.h"

namespace {

struct Options {
  std::string module;
  std::string work = ".";
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--module") == 0) {
      options.module = argv[i + 1];
    } else if (std::strcmp(argv[i], "--work") == 0) {
      options.work = argv[i + 1];
    } else {
      return false;
    }
  }
  return !options.module.empty() && argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    host::Line("usage: schematic_host --module <path of liborvoSchematic.so> [--work <folder>]");
    return 2;
  }
  host::ServerModule server(com::Utf8ToUtf16(options.module));
  if (!server.IsLoaded()) {
    host::Line("cannot load " + options.module + ": " + server.Error());
    return 1;
  }
  host::Line("loaded " + options.module);
  return host::RunJobs(server, options.work) ? 0 : 1;
}
