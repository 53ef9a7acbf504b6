// The central directory of a zip archive: what each entry is called, how large
// it is unpacked and what kind of file it makes. Read before anything of the
// archive is unpacked, so that an archive that names a path outside its folder
// is refused as a whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "status.h"

namespace host::transit {

struct ZipEntry {
  std::string name;
  uint64_t size = 0;  // unpacked
  bool isLink = false;
  bool isDirectory = false;
};

// The entries in the directory's order. Refuses what is not a zip archive, an
// archive spread over several disks and a zip64 archive (the feeds are far
// smaller than 4 GiB).
Status ReadZipDirectory(const std::filesystem::path& zip, std::vector<ZipEntry>* entries);

}  // namespace host::transit
