// FileSystemPath: the folder and file parts of a path.
//
// Both "\" and "/" separate folders, so Windows paths ("C:\data\a.mdb",
// "\\server\share\a.mdb") and POSIX paths ("/data/a.mdb") split alike. The
// file part is what follows the last separator (after a drive "C:" when there
// is no separator); the folder part is what precedes it.
#pragma once

#include <string_view>

#include "com/types.h"
#include "framework/string.h"

class FileSystemPath {
 public:
  // GetPath flags.
  static constexpr DWORD kKeepSeparator = 0x1;  // the folder part ends in its separator

  explicit FileSystemPath(std::u16string_view path) : path_(path) {}

  // The folder part: "C:\data\" with kKeepSeparator, "C:\data" without. A root
  // keeps its separator either way ("C:\", "/"), and a path without a folder
  // gives "" (or the drive, "C:", for "C:a.mdb").
  String GetPath(DWORD flags) const;
  // The file part: "a.mdb"; "" when the path ends in a separator.
  String GetFile() const;

 private:
  // Index of the file part: just past the last separator, or the drive.
  size_t FolderEnd() const;

  String path_;
};
