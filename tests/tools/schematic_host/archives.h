// Tarballs and zip archives made by the tests, entry by entry, so that each
// test holds exactly the archive it needs (a link, a name that leaves its
// folder, a member missing or given twice).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "test_folder.h"
#include "transit/child_process.h"

namespace transit_test {

// An entry's type is the tar type flag: '0' a regular file, '2' a symbolic link, whose target goes
// in link and whose data stays empty.
struct TarEntry {
  std::string name;
  std::string data;
  char type = '0';
  std::string link;      // of a link entry
  bool paxName = false;  // the name given in a pax header before the entry
};

inline TarEntry TarFile(std::string name, std::string data) {
  return {std::move(name), std::move(data), '0', "", false};
}
// For names that the header's 100-byte field cannot hold: Header cuts them, the pax record does
// not.
inline TarEntry TarFileNamedByPax(std::string name, std::string data) {
  return {std::move(name), std::move(data), '0', "", true};
}
inline TarEntry TarLink(std::string name, std::string target) {
  return {std::move(name), "", '2', std::move(target), false};
}

namespace archive_detail {

// Fills width - 1 zero-padded octal digits and a closing NUL, so 0644 in a field of 8 becomes
// "0000644" and NUL. Higher digits that do not fit are dropped.
inline void PutOctal(std::string& header, size_t offset, size_t width, uint64_t value) {
  std::string digits(width - 1, '0');
  // The decrement sits in the condition because i is unsigned: the body sees width - 2 down to 0,
  // the last digit first.
  for (size_t i = width - 1; i-- > 0; value /= 8)
    digits[i] = static_cast<char>('0' + value % 8);
  header.replace(offset, width - 1, digits);
  header[offset + width - 1] = '\0';
}

inline std::string Header(const std::string& name, char type, uint64_t size,
                          const std::string& link) {
  std::string header(512, '\0');
  // Exactly as many bytes are replaced as are put in, which keeps the block at 512 bytes and every
  // later offset right.
  header.replace(0, std::min<size_t>(name.size(), 100), name.substr(0, 100));
  PutOctal(header, 100, 8, 0644);
  PutOctal(header, 108, 8, 0);
  PutOctal(header, 116, 8, 0);
  PutOctal(header, 124, 12, size);
  PutOctal(header, 136, 12, 0);
  header[156] = type;
  header.replace(157, std::min<size_t>(link.size(), 100), link.substr(0, 100));
  // The length is given so that the NUL after "ustar" is part of the magic.
  header.replace(257, 6, std::string("ustar\0", 6));
  header.replace(263, 2, "00");
  // The checksum is defined over the header with its own field read as eight blanks, so this must
  // come after every other field and before the sum.
  header.replace(148, 8, std::string(8, ' '));
  uint64_t sum = 0;
  // The bytes are added as unsigned; where char is signed, a byte of 0x80 or more in a name would
  // lower the sum.
  for (char c : header)
    sum += static_cast<unsigned char>(c);
  // Width 7 writes six digits and a NUL and leaves the eighth byte the blank set above. The
  // largest sum, 512 * 255, still fits in six octal digits.
  PutOctal(header, 148, 7, sum);
  return header;
}

// Rounds up to whole 512-byte blocks: 1 byte becomes 512, 512 stay 512, and empty data takes no
// block.
inline std::string Padded(std::string data) {
  data.resize((data.size() + 511) / 512 * 512, '\0');
  return data;
}

// A record begins with its own length, whose digits count too. For path=ab the body has 9 bytes:
// 10 fails, as two digits and 9 make 11, and 11 holds, giving "11 path=ab" and a newline.
inline std::string PaxRecord(const std::string& key, const std::string& value) {
  const std::string body = " " + key + "=" + value + "\n";
  size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length)
    ++length;
  return std::to_string(length) + body;
}

// The CRC-32 that zip uses, one bit at a time; 0u - (crc & 1u) is all ones when the low bit is set
// and zero otherwise, so the polynomial is applied without a branch.
inline uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Lowest byte first: 0x04034b50 in 4 bytes gives "PK", 3, 4. A width of 2 keeps only the low 16
// bits.
inline void PutLittle(std::string& out, uint32_t value, int width) {
  for (int i = 0; i < width; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace archive_detail

// The bytes of a tar archive with its two closing blocks.
inline std::string TarBytes(const std::vector<TarEntry>& entries) {
  using namespace archive_detail;
  std::string archive;
  for (const TarEntry& entry : entries) {
    std::string name = entry.name;
    if (entry.paxName) {
      const std::string records = PaxRecord("path", entry.name);
      // The 'x' entry applies to the entry right after it, so the two are written together.
      archive += Header("PaxHeader/entry", 'x', records.size(), "") + Padded(records);
      // A reader that passes over the pax header shows itself by reporting this name.
      name = "placeholder-of-a-long-name";
    }
    archive += Header(name, entry.type, entry.data.size(), entry.link) + Padded(entry.data);
  }
  return archive + std::string(1024, '\0');
}

// A gzip-compressed tarball, as a registry hands one out.
inline void MakeTarball(const std::filesystem::path& tarball, const std::string& tarBytes) {
  const std::filesystem::path plain = std::filesystem::path(tarball).concat(".tar");
  WriteFile(plain, tarBytes);
  host::transit::ChildProcess gzip;
  // gzip replaces the plain file with one ending in .gz, which is then renamed. A failed ASSERT
  // leaves only this function, so the caller goes on without a tarball.
  ASSERT_TRUE(gzip.Start({"gzip", "-n", "-f", plain.string()}, plain.string() + ".log").ok());
  ASSERT_TRUE(gzip.Wait().ok());
  std::filesystem::rename(plain.string() + ".gz", tarball);
}

struct ZipFile {
  std::string name;
  std::string data;
  uint32_t mode = 0100644;  // a Unix mode: 0120777 makes a link to `data`
};

// A zip archive with the files stored as they are.
inline void MakeZip(const std::filesystem::path& zip, const std::vector<ZipFile>& files) {
  using namespace archive_detail;
  std::string local, directory;
  for (const ZipFile& file : files) {
    const uint32_t crc = Crc32(file.data), size = static_cast<uint32_t>(file.data.size());
    // Taken before this file is appended. Since local comes first in the archive, its size so far
    // is the file's offset in the whole.
    const uint32_t offset = static_cast<uint32_t>(local.size());
    PutLittle(local, 0x04034b50, 4);
    PutLittle(local, 10, 2);  // version needed
    PutLittle(local, 0, 2);   // flags
    PutLittle(local, 0, 2);   // stored
    PutLittle(local, 0, 4);   // time and date
    PutLittle(local, crc, 4);
    // Compressed and plain size are equal because the data is stored.
    PutLittle(local, size, 4);
    PutLittle(local, size, 4);
    PutLittle(local, static_cast<uint32_t>(file.name.size()), 2);
    PutLittle(local, 0, 2);
    local += file.name + file.data;
    PutLittle(directory, 0x02014b50, 4);
    PutLittle(directory, (3u << 8) | 20u, 2);  // made on Unix
    PutLittle(directory, 10, 2);
    PutLittle(directory, 0, 2);
    PutLittle(directory, 0, 2);
    PutLittle(directory, 0, 4);
    PutLittle(directory, crc, 4);
    PutLittle(directory, size, 4);
    PutLittle(directory, size, 4);
    PutLittle(directory, static_cast<uint32_t>(file.name.size()), 2);
    PutLittle(directory, 0, 2);  // extra
    PutLittle(directory, 0, 2);  // comment
    PutLittle(directory, 0, 2);  // disk
    PutLittle(directory, 0, 2);  // internal attributes
    // The Unix mode belongs in the upper 16 bits, and readers take it as one because "made on
    // Unix" is set above.
    PutLittle(directory, file.mode << 16, 4);
    PutLittle(directory, offset, 4);
    directory += file.name;
  }
  std::string end;
  PutLittle(end, 0x06054b50, 4);
  PutLittle(end, 0, 4);
  PutLittle(end, static_cast<uint32_t>(files.size()), 2);
  PutLittle(end, static_cast<uint32_t>(files.size()), 2);
  PutLittle(end, static_cast<uint32_t>(directory.size()), 4);
  // The directory starts right after the local part, so that part's size is its offset.
  PutLittle(end, static_cast<uint32_t>(local.size()), 4);
  PutLittle(end, 0, 2);
  WriteFile(zip, local + directory + end);
}

}  // namespace transit_test
