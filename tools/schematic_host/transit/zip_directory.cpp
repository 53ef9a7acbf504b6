/*
 * Lists what a zip archive holds from its central directory alone, without unpacking any data. The
 * file's tail is read first and searched for the end record, whose fields give the place, size and
 * entry count of the directory; the directory is then read whole and walked record by record. Each
 * length and offset taken from the file is checked against the bytes at hand before it is used. On
 * a failure midway the list keeps the entries read up to then.
 */
#include "zip_directory.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace host::transit {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEntrySignature = 0x02014b50;
constexpr size_t kEndSize = 22;
constexpr size_t kEntrySize = 46;
constexpr size_t kLongestComment = 0xFFFF;
constexpr unsigned kUnixHost = 3;

// Puts a little-endian number together from its highest byte down: the bytes 50 4B 05 06 give
// 0x06054b50. The width may be 4 at most, and the caller sees to it that the bytes lie within the
// view.
uint32_t Little(std::string_view bytes, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t i = width; i > 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + i - 1]);
  return value;
}

Status NotAZip(const std::filesystem::path& zip, const std::string& why) {
  return Status::Failed(zip.string() + " is not a zip archive that can be read: " + why);
}

bool ReadAt(std::ifstream& in, uint64_t offset, size_t size, std::string* bytes) {
  bytes->resize(size);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(bytes->data(), static_cast<std::streamsize>(size));
  return in.gcount() == static_cast<std::streamsize>(size);
}

// The offset of the end record within `tail`, searched from the back as the
// archive's comment may follow it.
std::string_view::size_type FindEnd(std::string_view tail) {
  // Without this test the subtraction below would wrap around for a short tail.
  if (tail.size() < kEndSize) return std::string_view::npos;
  // The decrement sits in the test, so `at` runs from size - 22 down to 0 without the unsigned
  // value passing below zero; a tail of exactly 22 bytes tries offset 0 alone.
  for (size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    // The signature may also occur by chance inside the comment, so a match counts only when its
    // own comment length ends exactly at the end of the file.
    if (Little(tail, at, 4) == kEndSignature &&
        at + kEndSize + Little(tail, at + 20, 2) == tail.size()) {
      return at;
    }
  }
  return std::string_view::npos;
}

ZipEntry EntryOf(std::string_view record, std::string_view name) {
  ZipEntry entry;
  entry.name = std::string(name);
  entry.size = Little(record, 24, 4);
  // The upper byte names the system that made the entry; the mode below means something only when
  // that is Unix.
  const unsigned host = Little(record, 4, 2) >> 8;
  // Unix keeps the file mode in the upper half of the external attributes: 0xA1FF0000 gives
  // 0120777, whose type bits are those of a link.
  const uint32_t mode = Little(record, 38, 4) >> 16;
  constexpr uint32_t kTypeMask = 0170000, kLink = 0120000, kDirectory = 0040000;
  entry.isLink = host == kUnixHost && (mode & kTypeMask) == kLink;
  entry.isDirectory = (!name.empty() && name.back() == '/') ||
                      (host == kUnixHost && (mode & kTypeMask) == kDirectory);
  return entry;
}

}  // namespace

Status ReadZipDirectory(const std::filesystem::path& zip, std::vector<ZipEntry>* entries) {
  entries->clear();
  std::ifstream in(zip, std::ios::binary);
  std::error_code error;
  const uint64_t fileSize = std::filesystem::file_size(zip, error);
  if (!in || error) return Status::Failed("cannot read " + zip.string());
  // The record and the longest comment take 22 + 65535 = 65557 bytes, so no more is needed; a
  // smaller file is read whole.
  const uint64_t tailSize = std::min<uint64_t>(fileSize, kEndSize + kLongestComment);
  std::string tail;
  if (!ReadAt(in, fileSize - tailSize, static_cast<size_t>(tailSize), &tail)) {
    return Status::Failed("cannot read " + zip.string());
  }
  const size_t end = FindEnd(tail);
  if (end == std::string_view::npos) return NotAZip(zip, "no end of central directory");
  const std::string_view record(tail.data() + end, kEndSize);
  const uint32_t count = Little(record, 10, 2), size = Little(record, 12, 4);
  const uint32_t offset = Little(record, 16, 4);
  if (Little(record, 4, 2) != 0 || Little(record, 6, 2) != 0 || Little(record, 8, 2) != count) {
    return NotAZip(zip, "an archive over several disks");
  }
  // These filled-up values say that the real ones stand in a zip64 record, which is not read here.
  if (count == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
    return NotAZip(zip, "a zip64 archive");
  }
  // Turns the offset within the tail into one within the file: for 100000 bytes the tail starts at
  // 34443, and a record at 65535 in it lies at 99978.
  const uint64_t directoryEnd = fileSize - tailSize + end;
  // Added in 64 bits, as two 32-bit values from the file could wrap around and pass the test.
  if (uint64_t{offset} + size > directoryEnd) return NotAZip(zip, "a directory out of place");
  std::string directory;
  if (!ReadAt(in, offset, size, &directory)) return Status::Failed("cannot read " + zip.string());
  const std::string_view rest(directory);
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + kEntrySize > rest.size() || Little(rest, at, 4) != kEntrySignature) {
      return NotAZip(zip, "a broken directory entry");
    }
    const size_t nameLength = Little(rest, at + 28, 2);
    // A record is its 46 fixed bytes, then the name, the extra field and the comment; all three
    // lengths count, or the next record would be looked for in the wrong place.
    const size_t recordSize =
        kEntrySize + nameLength + Little(rest, at + 30, 2) + Little(rest, at + 32, 2);
    if (at + recordSize > rest.size()) return NotAZip(zip, "a broken directory entry");
    entries->push_back(
        EntryOf(rest.substr(at, kEntrySize), rest.substr(at + kEntrySize, nameLength)));
    at += recordSize;
  }
  return Status::Ok();
}

}  // namespace host::transit
