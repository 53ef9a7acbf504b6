/*
 * Reads a tar archive as a stream, front to back without seeking, and writes one named member to a
 * file. Extraction::Run takes a header at a time and Entry decides whether its data is kept as a
 * long name, skipped or written; on success each way consumes the data with its padding, so the
 * next read starts on a header. The walk goes on to the end after the member is found, so the
 * target can already be written when a later entry makes the call fail, and removing it is left to
 * the caller.
 */
#include "tar_member.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "archive_names.h"

namespace host::transit {

namespace {

constexpr size_t kBlock = 512;

// Header fields: offset and width.
struct Field {
  size_t offset;
  size_t width;
};
constexpr Field kName{0, 100};
constexpr Field kSize{124, 12};
constexpr Field kChecksum{148, 8};
constexpr Field kMagic{257, 6};
constexpr Field kPrefix{345, 155};
constexpr size_t kTypeOffset = 156;

using Header = std::array<char, kBlock>;

std::string_view Text(const Header& header, Field field) {
  std::string_view text(header.data() + field.offset, field.width);
  return text.substr(0, text.find('\0'));
}

// An octal number, or a base-256 one when the field's first bit is set.
std::optional<uint64_t> Number(const Header& header, Field field) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(header.data() + field.offset);
  uint64_t value = 0;
  if (bytes[0] & 0x80) {
    if (bytes[0] != 0x80) return std::nullopt;  // negative or too large for us
    for (size_t i = 1; i < field.width; ++i) {
      if (value >> 56) return std::nullopt;
      value = (value << 8) | bytes[i];
    }
    return value;
  }
  size_t i = 0;
  while (i < field.width && bytes[i] == ' ')
    ++i;
  // Tells a field of blanks, which is no number, from a zero; "00000001750" and a NUL give 1000.
  bool digits = false;
  for (; i < field.width && bytes[i] >= '0' && bytes[i] <= '7'; ++i) {
    if (value >> 60) return std::nullopt;
    value = value * 8 + (bytes[i] - '0');
    digits = true;
  }
  for (; i < field.width; ++i) {
    if (bytes[i] != ' ' && bytes[i] != '\0') return std::nullopt;
  }
  return digits ? std::optional<uint64_t>(value) : std::nullopt;
}

bool ChecksumHolds(const Header& header) {
  const std::optional<uint64_t> stored = Number(header, kChecksum);
  if (!stored) return false;
  uint64_t sum = 0;
  for (size_t i = 0; i < kBlock; ++i) {
    const bool inField = i >= kChecksum.offset && i < kChecksum.offset + kChecksum.width;
    // Tar's checksum is taken with its own field as eight blanks and the bytes as unsigned.
    sum += inField ? ' ' : static_cast<unsigned char>(header[i]);
  }
  return sum == *stored;
}

bool AllZero(const Header& header) {
  for (char c : header) {
    if (c != '\0') return false;
  }
  return true;
}

// The "path" record of a pax extended header ("<length> <key>=<value>\n"...).
std::optional<std::string> PaxPath(std::string_view records) {
  std::optional<std::string> path;
  while (!records.empty()) {
    const size_t space = records.find(' ');
    if (space == std::string_view::npos) break;
    size_t length = 0;
    for (char c : records.substr(0, space)) {
      if (c < '0' || c > '9') return path;
      length = length * 10 + (c - '0');
    }
    // Keeps the subtraction below from wrapping and the record inside the data.
    if (length <= space + 1 || length > records.size()) break;
    // The length counts its own digits, the blank and the newline: "17 path=a/bc.txt" with its
    // newline is 17 bytes, so 13 are taken from the fourth on.
    const std::string_view record = records.substr(space + 1, length - space - 2);
    if (record.substr(0, 5) == "path=") path = std::string(record.substr(5));
    records.remove_prefix(length);
  }
  return path;
}

// The archive's bytes, read exactly as the blocks need them.
class Input {
 public:
  explicit Input(const ByteReader& read) : read_(read) {}

  // False at the end of the stream or on a failure before `size` bytes.
  bool Read(char* buffer, size_t size) {
    while (size > 0) {
      const ssize_t got = read_(buffer, size);
      // End and failure look the same here; the caller has to ask the source which it was.
      if (got <= 0) {
        ended_ = true;
        return false;
      }
      buffer += got;
      size -= static_cast<size_t>(got);
      total_ += static_cast<uint64_t>(got);
    }
    return true;
  }
  // Reads off whatever follows the zero block, so that the source can come to its own end and
  // report on it.
  void Drain() {
    std::vector<char> scratch(1 << 16);
    while (read_(scratch.data(), scratch.size()) > 0) {
    }
    ended_ = true;
  }
  bool Ended() const { return ended_; }
  uint64_t Total() const { return total_; }

 private:
  const ByteReader& read_;
  bool ended_ = false;
  uint64_t total_ = 0;
};

class File {
 public:
  ~File() {
    if (fd_ >= 0) close(fd_);
  }
  bool Create(const std::filesystem::path& path) {
    std::error_code error;
    // With the old file gone, O_EXCL makes sure that the bytes go into a new file and not through
    // a link or into an existing one.
    std::filesystem::remove(path, error);
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    return fd_ >= 0;
  }
  bool Write(const char* data, size_t size) {
    while (size > 0) {
      const ssize_t put = write(fd_, data, size);
      // write may take only a part or be interrupted by a signal; both carry on with what is left.
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      data += put;
      size -= static_cast<size_t>(put);
    }
    return true;
  }
  bool Close() {
    const int fd = fd_;
    // Cleared first so the destructor does not close the number again, which another open may hold
    // by then.
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_ = -1;
};

class Extraction {
 public:
  Extraction(const ByteReader& read, const std::string& archive, const std::string& member,
             const std::filesystem::path& target, Progress& progress)
      : input_(read), archive_(archive), member_(member), target_(target), progress_(progress) {}

  Status Run() {
    for (;;) {
      Header header;
      if (!input_.Read(header.data(), kBlock)) break;  // an archive may end without its zeros
      // This comes before the checksum test, which a block of zeros fails because its checksum
      // field holds no digits.
      if (AllZero(header)) {
        input_.Drain();
        break;
      }
      if (!ChecksumHolds(header)) return Broken("a header with a wrong checksum");
      Status status = Entry(header);
      if (!status.ok()) return status;
    }
    if (!found_) return Status::Failed(archive_ + " holds no " + member_);
    return Status::Ok();
  }

  bool ReachedEnd() const { return input_.Ended(); }

 private:
  Status Broken(const std::string& what) {
    return Status::Failed(archive_ + " is not a tar archive that can be read: " + what +
                          " at byte " + std::to_string(input_.Total()));
  }

  Status Entry(const Header& header) {
    const std::optional<uint64_t> size = Number(header, kSize);
    if (!size) return Broken("a header without a size");
    const char type = header[kTypeOffset];
    // These two describe the entry after them: the name waits in longName_ until NameOf takes it.
    if (type == 'x' || type == 'L') {
      std::string data;
      Status status = ReadData(*size, &data);
      if (!status.ok()) return status;
      if (type == 'L') {
        longName_ = data.substr(0, data.find('\0'));
      } else if (std::optional<std::string> path = PaxPath(data)) {
        longName_ = std::move(*path);
      }
      return Status::Ok();
    }
    if (type == 'g' || type == 'K') return Skip(*size);
    std::string name = NameOf(header);
    // Names are checked for the entries skipped below too, so one bad name refuses the archive
    // wherever it stands.
    if (!StaysInside(name)) {
      return Status::Failed(archive_ + " holds an entry that leaves its folder: " + name);
    }
    if (WithoutDotSlash(name) != member_) return Skip(*size);
    // '0' and NUL mark a regular file and '7' a contiguous one, which is read the same way.
    if (type != '0' && type != '\0' && type != '7') {
      return Status::Failed(archive_ + " holds " + member_ + " as something else than a file");
    }
    if (found_) return Status::Failed(archive_ + " holds " + member_ + " twice");
    found_ = true;
    return WriteMember(*size);
  }

  std::string NameOf(const Header& header) {
    // Emptied as it is used, so that it names one entry and not the following ones as well.
    if (!longName_.empty()) return std::exchange(longName_, std::string());
    std::string name(Text(header, kName));
    const std::string_view prefix = Text(header, kPrefix);
    if (Text(header, kMagic).substr(0, 5) == "ustar" && !prefix.empty()) {
      name = std::string(prefix) + "/" + name;
    }
    return name;
  }

  // Data fills whole blocks: 1000 bytes take 1024, 1024 stay 1024 and 0 stay 0.
  static uint64_t Padded(uint64_t size) { return (size + kBlock - 1) / kBlock * kBlock; }

  Status ReadData(uint64_t size, std::string* data) {
    constexpr uint64_t kLongestHeader = 1 << 20;
    // The data is held in memory whole, so its size is bounded before the resize.
    if (size > kLongestHeader)
      return Broken("an extended header of " + std::to_string(size) + " bytes");
    data->resize(Padded(size));
    if (!input_.Read(data->data(), data->size())) return Broken("an entry cut short");
    data->resize(size);
    return Status::Ok();
  }

  // Passes the entry's data (and its padding) to `sink` in chunks.
  template <class Sink>
  Status Stream(uint64_t size, Sink&& sink) {
    std::vector<char> chunk(1 << 16);
    // `left` counts the padding, `data` does not: for 70000 bytes, 70144 are read in steps of
    // 65536 and 4608, and the sink gets 65536 and 4464.
    for (uint64_t left = Padded(size), data = size; left > 0;) {
      const size_t step = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
      if (!input_.Read(chunk.data(), step)) return Broken("an entry cut short");
      const size_t useful = static_cast<size_t>(std::min<uint64_t>(data, step));
      Status status = sink(chunk.data(), useful);
      if (!status.ok()) return status;
      left -= step;
      data -= useful;
    }
    return Status::Ok();
  }

  Status Skip(uint64_t size) {
    return Stream(size, [&](const char*, size_t) {
      if (progress_.Due())
        progress_.Tick(Megabytes(static_cast<int64_t>(input_.Total())) + " read");
      return Status::Ok();
    });
  }

  Status WriteMember(uint64_t size) {
    File file;
    if (!file.Create(target_)) {
      return Status::Failed("cannot create " + target_.string() + ": " + std::strerror(errno));
    }
    uint64_t written = 0;
    Status status = Stream(size, [&](const char* data, size_t length) {
      if (!file.Write(data, length)) {
        return Status::Failed("cannot write " + target_.string() + ": " + std::strerror(errno));
      }
      written += length;
      if (progress_.Due()) {
        progress_.Tick(Megabytes(static_cast<int64_t>(written), static_cast<int64_t>(size)) +
                       " of " + member_);
      }
      return Status::Ok();
    });
    // Closed by hand on success, as close can report a write that failed late; otherwise the
    // destructor closes it.
    if (status.ok() && !file.Close()) {
      status = Status::Failed("cannot write " + target_.string() + ": " + std::strerror(errno));
    }
    return status;
  }

  Input input_;
  const std::string& archive_;
  const std::string& member_;
  const std::filesystem::path& target_;
  Progress& progress_;
  std::string longName_;
  bool found_ = false;
};

}  // namespace

Status ExtractTarMember(const ByteReader& read, const std::string& archiveName,
                        const std::string& member, const std::filesystem::path& target,
                        Progress& progress, bool* reachedEnd) {
  Extraction extraction(read, archiveName, member, target, progress);
  Status status = extraction.Run();
  // Set after a failure too, so the caller can tell an archive refused midway from a stream that
  // ended.
  if (reachedEnd) *reachedEnd = extraction.ReachedEnd();
  return status;
}

}  // namespace host::transit
