/*
 * Judges an entry's name by its text alone, one part at a time, without asking the file system.
 */
#include "archive_names.h"

namespace host::transit {

bool StaysInside(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  for (bool first = true;; first = false) {
    const size_t end = name.find_first_of("/\\", start);
    // "a/../b" is read as "a", then "..", and refused. At the last part end is npos, and the count
    // still reaches past the name's end.
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") return false;
    if (first && part.size() == 2 && part[1] == ':') return false;  // "C:"
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::string_view WithoutDotSlash(std::string_view name) {
  return name.substr(0, 2) == "./" ? name.substr(2) : name;
}

}  // namespace host::transit
