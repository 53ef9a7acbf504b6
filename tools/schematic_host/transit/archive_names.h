// The names of entries in the archives of a downloaded package. The package is
// outside data: an entry is only ever unpacked under the folder given for it,
// and an archive that names anything outside is refused as a whole.
#pragma once

#include <string>
#include <string_view>

namespace host::transit {

// True when the entry's name is relative, has no ".." part, no drive, no NUL,
// and so stays inside whatever folder it is unpacked into. Both "/" and "\"
// count as separators, as archivers of either kind write them.
bool StaysInside(std::string_view name);

// The name without a leading "./".
std::string_view WithoutDotSlash(std::string_view name);

}  // namespace host::transit
