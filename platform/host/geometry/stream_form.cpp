/*
 * Converts values to and from the little-endian bytes of a stream form. When reading, the typed
 * reads end in the virtual Read of a source, which delivers the whole size asked for or returns
 * false, so a failure travels up as a plain bool. When writing, FormWriter gathers the form in
 * bytes_ and WriteToStream hands it to a stream in one call. The form carries no field tags, so
 * reads must follow the order of the writes exactly.
 */
#include "host/geometry/stream_form.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace host::geometry {

namespace {

// Counts are read in pieces of this many values, so a corrupt count costs at
// most one piece of memory beyond the bytes actually present.
constexpr uint32_t kReadPiece = 4096;

// Starts at the highest byte and shifts it up as the lower ones follow: {0x34, 0x12} gives 0x12,
// then 0x1234. At most 8 bytes fit the result.
uint64_t FromLittleEndian(const uint8_t* bytes, size_t size) {
  uint64_t value = 0;
  for (size_t i = size; i-- > 0;)
    value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

bool FormReader::ReadU8(uint8_t* value) {
  return Read(value, 1);
}

bool FormReader::ReadU16(uint16_t* value) {
  uint8_t bytes[2];
  if (!Read(bytes, sizeof bytes)) return false;
  *value = static_cast<uint16_t>(FromLittleEndian(bytes, sizeof bytes));
  return true;
}

bool FormReader::ReadU32(uint32_t* value) {
  uint8_t bytes[4];
  if (!Read(bytes, sizeof bytes)) return false;
  *value = static_cast<uint32_t>(FromLittleEndian(bytes, sizeof bytes));
  return true;
}

bool FormReader::ReadDouble(double* value) {
  uint8_t bytes[8];
  if (!Read(bytes, sizeof bytes)) return false;
  *value = std::bit_cast<double>(FromLittleEndian(bytes, sizeof bytes));
  return true;
}

// Data1 goes straight into *value, so a failed read can leave it partly filled. Data4 is an array
// of bytes and needs no reordering.
bool FormReader::ReadGuid(GUID* value) {
  uint16_t data2 = 0, data3 = 0;
  if (!ReadU32(&value->Data1) || !ReadU16(&data2) || !ReadU16(&data3)) return false;
  value->Data2 = data2;
  value->Data3 = data3;
  return Read(value->Data4, sizeof value->Data4);
}

bool FormReader::ReadText(std::u16string* text) {
  uint32_t count = 0;
  if (!ReadU32(&count)) return false;
  text->clear();
  // Grows unit by unit instead of reserving by count, so a count beyond the source's end fails
  // without a large allocation.
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t unit = 0;
    if (!ReadU16(&unit)) return false;
    text->push_back(static_cast<char16_t>(unit));
  }
  return true;
}

bool FormReader::ReadDoubles(uint32_t count, std::vector<double>* values) {
  values->clear();
  while (values->size() < count) {
    // A count of 10000 is read as 4096, 4096 and 1808.
    const uint32_t piece = std::min<uint32_t>(kReadPiece, count - values->size());
    for (uint32_t i = 0; i < piece; ++i) {
      double value = 0;
      if (!ReadDouble(&value)) return false;
      values->push_back(value);
    }
  }
  return true;
}

bool FormReader::ReadPoints(uint32_t count, std::vector<XY>* points) {
  points->clear();
  std::vector<uint8_t> piece;
  while (points->size() < count) {
    const uint32_t n = std::min<uint32_t>(kReadPiece, count - points->size());
    piece.resize(size_t{n} * 16);
    if (!Read(piece.data(), piece.size())) return false;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* at = piece.data() + size_t{i} * 16;
      points->push_back({std::bit_cast<double>(FromLittleEndian(at, 8)),
                         std::bit_cast<double>(FromLittleEndian(at + 8, 8))});
    }
  }
  return true;
}

bool FormReader::ReadPreamble(const char (&magic)[4]) {
  char found[4];
  uint16_t version = 0;
  return Read(found, sizeof found) && std::memcmp(found, magic, sizeof found) == 0 &&
         ReadU16(&version) && version == kFormVersion;
}

bool ByteReader::Read(void* out, size_t size) {
  // position_ never passes the end, so the subtraction cannot wrap, while position_ + size could.
  // A refused read leaves position_ where it was.
  if (size > bytes_.size() - position_) return false;
  // An empty span may have a null data pointer, which memcpy must not be given even for size 0.
  if (size > 0) std::memcpy(out, bytes_.data() + position_, size);
  position_ += size;
  return true;
}

bool StreamReader::Read(void* out, size_t size) {
  auto* at = static_cast<uint8_t*>(out);
  // A stream may deliver fewer bytes than asked, so it is asked again until size is used up.
  while (size > 0) {
    const ULONG ask = static_cast<ULONG>(std::min<size_t>(size, 1u << 30));
    ULONG got = 0;
    // Without progress the loop would never end, and a count above ask would wrap size around.
    if (FAILED(stream_->Read(at, ask, &got)) || got == 0 || got > ask) return false;
    at += got;
    size -= got;
  }
  return true;
}

void FormWriter::WriteU16(uint16_t value) {
  WriteU8(static_cast<uint8_t>(value));
  WriteU8(static_cast<uint8_t>(value >> 8));
}

void FormWriter::WriteU32(uint32_t value) {
  WriteU16(static_cast<uint16_t>(value));
  WriteU16(static_cast<uint16_t>(value >> 16));
}

void FormWriter::WriteDouble(double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  // Low half first: 1.0 has the bits 0x3FF0000000000000, so its last two bytes are F0 3F.
  WriteU32(static_cast<uint32_t>(bits));
  WriteU32(static_cast<uint32_t>(bits >> 32));
}

void FormWriter::WriteGuid(const GUID& value) {
  WriteU32(value.Data1);
  WriteU16(value.Data2);
  WriteU16(value.Data3);
  bytes_.insert(bytes_.end(), std::begin(value.Data4), std::end(value.Data4));
}

void FormWriter::WriteText(std::u16string_view text) {
  // The count is in code units, so a surrogate pair counts as two; no terminator follows.
  WriteU32(static_cast<uint32_t>(text.size()));
  for (char16_t unit : text)
    WriteU16(static_cast<uint16_t>(unit));
}

void FormWriter::WritePoints(std::span<const XY> points) {
  WriteU32(static_cast<uint32_t>(points.size()));
  bytes_.reserve(bytes_.size() + points.size() * 16);
  for (XY p : points) {
    WriteDouble(p.x);
    WriteDouble(p.y);
  }
}

void FormWriter::WriteBytes(std::span<const uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void FormWriter::WritePreamble(const char (&magic)[4]) {
  bytes_.insert(bytes_.end(), std::begin(magic), std::end(magic));
  WriteU16(kFormVersion);
}

HRESULT WriteToStream(IStream* stream, std::span<const uint8_t> bytes) {
  if (!stream) return E_POINTER;
  if (bytes.size() > std::numeric_limits<ULONG>::max()) return STG_E_MEDIUMFULL;
  ULONG written = 0;
  const HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(hr)) return hr;
  // A stream can report success and still take only part of the bytes.
  return written == bytes.size() ? S_OK : STG_E_MEDIUMFULL;
}

}  // namespace host::geometry
