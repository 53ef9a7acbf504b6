#include "framework/file_system_path.h"

namespace {

constexpr std::u16string_view kSeparators = u"\\/";

bool IsDriveLetter(OLECHAR unit) {
  return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

// True when `path` starts with a drive, "C:".
bool HasDrive(std::u16string_view path) {
  return path.size() >= 2 && path[1] == u':' && IsDriveLetter(path[0]);
}

}  // namespace

String FileSystemPath::GetPath(DWORD flags) const {
  const std::u16string_view path = path_;
  const size_t separator = path.find_last_of(kSeparators);
  if (separator == std::u16string_view::npos) return String(path.substr(0, FolderEnd()));
  // A root ("/", "\", "C:\") keeps its separator, since without it it would
  // name another folder (the current one, or the drive's current one).
  const bool isRoot = separator == 0 || (separator == 2 && HasDrive(path));
  const bool keep = (flags & kKeepSeparator) != 0 || isRoot;
  return String(path.substr(0, keep ? separator + 1 : separator));
}

String FileSystemPath::GetFile() const {
  return String(path_.View().substr(FolderEnd()));
}

size_t FileSystemPath::FolderEnd() const {
  const std::u16string_view path = path_;
  const size_t separator = path.find_last_of(kSeparators);
  if (separator != std::u16string_view::npos) return separator + 1;
  return HasDrive(path) ? 2 : 0;
}
