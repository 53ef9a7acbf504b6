/*
 * Gathers text in memory and streams it to a partial file, which is renamed over the target at the
 * end. Open comes first, Written flushes at the buffer limit, and Commit flushes the rest, closes
 * and renames. A set out_ marks an open stream and a non-empty partial_ a temporary file still to
 * be removed; Discard goes by these two.
 */
#include "picture_file.h"

#include <cerrno>
#include <cstring>

namespace host::picture {

namespace {

namespace fs = std::filesystem;

// Text is written out in pieces of about this size.
constexpr size_t kBufferBytes = 1 << 16;

transit::Status SystemFailure(const std::string& what, int error) {
  return transit::Status::Failed(what + ": " + std::strerror(error));
}

}  // namespace

PictureFile::~PictureFile() {
  Discard();
}

transit::Status PictureFile::Open(const fs::path& file) {
  if (out_) return transit::Status::Failed("the picture " + file_.string() + " is being written");
  file_ = file;
  // The suffix is added to a copy, as concat changes the path it is called on: "a.svg" gives
  // "a.svg.partial" in the same folder.
  partial_ = fs::path(file).concat(".partial");
  out_ = std::fopen(partial_.c_str(), "wb");
  if (!out_) return SystemFailure("cannot create " + partial_.string(), errno);
  text_.clear();
  text_.reserve(kBufferBytes + kBufferBytes / 4);
  return transit::Status::Ok();
}

transit::Status PictureFile::Written() {
  return text_.size() < kBufferBytes ? transit::Status::Ok() : WriteOut();
}

transit::Status PictureFile::WriteOut() {
  if (!out_) return transit::Status::Failed("no picture is being written");
  if (!text_.empty() && std::fwrite(text_.data(), 1, text_.size(), out_) != text_.size()) {
    return SystemFailure("cannot write " + partial_.string(), errno);
  }
  text_.clear();
  return transit::Status::Ok();
}

transit::Status PictureFile::Commit() {
  transit::Status status = WriteOut();
  if (!status.ok()) return status;
  // A full disk may show only when the last of the data leaves the stream.
  const int closed = std::fclose(out_);
  const int closeError = errno;
  // fclose ends the stream even when it fails, so the pointer is dropped before the result is
  // checked; otherwise Discard would close it twice.
  out_ = nullptr;
  if (closed != 0) return SystemFailure("cannot write " + partial_.string(), closeError);
  std::error_code error;
  fs::rename(partial_, file_, error);
  if (error) {
    return transit::Status::Failed("cannot put " + partial_.string() + " in the place of " +
                                   file_.string() + ": " + error.message());
  }
  // The temporary name is gone after the rename. Had the rename failed, partial_ would still be
  // set and Discard would remove the file.
  partial_.clear();
  return transit::Status::Ok();
}

void PictureFile::Discard() {
  if (out_) {
    std::fclose(out_);
    out_ = nullptr;
  }
  if (!partial_.empty()) {
    std::error_code error;
    fs::remove(partial_, error);
    partial_.clear();
  }
}

}  // namespace host::picture
