// The stream forms of geometries and spatial references, and their readers and writers.
//
// A geometry or spatial reference writes its form through IPersistStream::Save
// and reads it back through IPersistStream::Load; the geometry factory
// (IGeometryFactory) reads a geometry form and makes the geometry it describes.
// Integers are unsigned and little-endian, doubles are IEEE 754 binary64 stored
// as their 64 bits little-endian, and a text is a u32 count of UTF-16 code units
// followed by the units (u16 each).
//
// Geometry form, version 1:
//   magic     4 bytes  "OGEO"
//   version   u16      1
//   type      u16      geometry type code (1 point, 3 polyline, 4 polygon, 5 envelope)
//   reference u8       0: no spatial reference; 1: followed by the reference's
//                      own form (below); only this model's three families have one
//   body, by type:
//     point     x, y (doubles; NaN in an empty point)
//     polyline  u32 point count n, n pairs x, y; u8 measure-aware (0 or 1);
//               u8 measures: 0 unset, 1 distances along the path, 2 ratios of its
//               length, 3 values, followed by n doubles (NaN where unset); a
//               polyline that is not measure-aware has 0 here
//     polygon   u32 point count n, n pairs x, y
//     envelope  xmin, ymin, xmax, ymax, mmin, mmax (doubles)
//
// Spatial reference form, version 1:
//   magic     4 bytes  "OSRF"
//   version   u16      1
//   family    u16      1 unknown coordinate system, 2 affine coordinate system,
//                      3 geographic coordinate system
//   xy resolution, xy tolerance, m tolerance (doubles; NaN when unset; the two
//               x/y values are otherwise positive and finite)
//   affine family only: name (text), then the six transform numbers (doubles)
//   geographic family only: name (text) "WGS 1984", datum (text) "World Geodetic
//               System 1984", then the semi-major axis in metres (6378137), the
//               inverse flattening (298.257223563), the radians per unit (pi / 180)
//               and the prime meridian (0), doubles; a form of any other values
//               is refused
//
// A form that is truncated, carries another magic, version, type or family, or
// holds a value the object cannot have is refused with E_FAIL, and the object
// keeps its content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "com/stream.h"
#include "host/geometry/core.h"

namespace host::geometry {

inline constexpr char kGeometryMagic[4] = {'O', 'G', 'E', 'O'};
inline constexpr char kReferenceMagic[4] = {'O', 'S', 'R', 'F'};
inline constexpr uint16_t kFormVersion = 1;

// The source a form is read from: bytes in memory or a stream.
class FormReader {
 public:
  // Reads exactly `size` bytes; false when the source has fewer or fails.
  virtual bool Read(void* out, size_t size) = 0;

  bool ReadU8(uint8_t* value);
  bool ReadU16(uint16_t* value);
  bool ReadU32(uint32_t* value);
  bool ReadDouble(double* value);
  bool ReadGuid(GUID* value);
  bool ReadText(std::u16string* text);
  // `count` pairs x, y, read in pieces so that a count the source cannot back
  // never allocates more than what was actually read.
  bool ReadPoints(uint32_t count, std::vector<XY>* points);
  bool ReadDoubles(uint32_t count, std::vector<double>* values);
  // The four magic bytes and the version.
  bool ReadPreamble(const char (&magic)[4]);

 protected:
  ~FormReader() = default;
};

// Reads from bytes in memory.
class ByteReader final : public FormReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Read(void* out, size_t size) override;
  bool AtEnd() const { return position_ == bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

// Reads from a stream's current position.
class StreamReader final : public FormReader {
 public:
  explicit StreamReader(IStream* stream) : stream_(stream) {}
  bool Read(void* out, size_t size) override;

 private:
  IStream* stream_;
};

// Builds a form in memory, to be written in one piece.
class FormWriter {
 public:
  void WriteU8(uint8_t value) { bytes_.push_back(value); }
  void WriteU16(uint16_t value);
  void WriteU32(uint32_t value);
  void WriteDouble(double value);
  void WriteGuid(const GUID& value);
  void WriteText(std::u16string_view text);
  void WritePoints(std::span<const XY> points);
  void WriteBytes(std::span<const uint8_t> bytes);
  void WritePreamble(const char (&magic)[4]);

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Writes the whole of `bytes` to `stream`; STG_E_MEDIUMFULL when it takes less.
HRESULT WriteToStream(IStream* stream, std::span<const uint8_t> bytes);

}  // namespace host::geometry
