// The file a picture is written into: text gathered in a buffer and written out
// whenever it has grown, under a temporary name beside the file's place that
// takes that place only at Commit, so a picture is never seen half written. A
// failure, or a file dropped before Commit, leaves whatever was there before.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "transit/status.h"

namespace host::picture {

class PictureFile {
 public:
  PictureFile() = default;
  // Without Commit, the temporary file is removed.
  ~PictureFile();
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // Starts the file `file`; its folder must exist.
  transit::Status Open(const std::filesystem::path& file);
  // Where the text goes; call Written after each piece appended.
  std::string& Text() { return text_; }
  // Writes the text out once it has grown past the buffer's size.
  transit::Status Written();
  // Writes the rest and puts the file in its place.
  transit::Status Commit();

 private:
  transit::Status WriteOut();
  void Discard();

  std::filesystem::path file_;
  std::filesystem::path partial_;
  std::FILE* out_ = nullptr;
  std::string text_;
};

}  // namespace host::picture
