// write_grid_network <file> <elements> [<seed>]: writes the seeded grid
// network of that many elements into a network file, for the main job's scale
// run (scripts/bench), which then runs the host's diagram steps on it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "network_generator.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: write_grid_network <file> <elements> [<seed>]\n");
    return 2;
  }
  char* end = nullptr;
  bench_network::GridNetwork network;
  network.elements = std::strtoull(argv[2], &end, 10);
  if (*end != '\0' || network.elements == 0) {
    std::fprintf(stderr, "write_grid_network: %s is not a count of elements\n", argv[2]);
    return 2;
  }
  if (argc == 4) {
    network.seed = std::strtoull(argv[3], &end, 10);
    if (*end != '\0') {
      std::fprintf(stderr, "write_grid_network: %s is not a seed\n", argv[3]);
      return 2;
    }
  }
  bench_network::GridCounts counts;
  const bench_network::Status written = bench_network::WriteGridNetwork(argv[1], network, &counts);
  if (!written.ok()) {
    std::fprintf(stderr, "write_grid_network: %s\n", written.message().c_str());
    return 1;
  }
  std::printf("%zu stations, %zu lines\n", counts.stations, counts.lines);
  return 0;
}
