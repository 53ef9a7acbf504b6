// One member out of a tar archive (ustar, with pax and GNU long names), read as
// a stream from the archive's decompressor.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

#include "progress.h"
#include "status.h"

namespace host::transit {

// Gives up to `size` bytes of the stream: 0 at its end, -1 on a failure.
using ByteReader = std::function<ssize_t(char* buffer, size_t size)>;

// Walks every entry of the archive `archiveName` and writes the regular-file
// member `member` (a leading "./" ignored) into `target`, made anew (a link
// already there is removed, never followed). Refuses the archive when any
// entry's name leaves its folder, when the member is missing, is held twice or
// is not a regular file, and when a header is broken. `reachedEnd` tells
// whether the stream was read to its end, so that a caller can see why it ended.
Status ExtractTarMember(const ByteReader& read, const std::string& archiveName,
                        const std::string& member, const std::filesystem::path& target,
                        Progress& progress, bool* reachedEnd);

}  // namespace host::transit
