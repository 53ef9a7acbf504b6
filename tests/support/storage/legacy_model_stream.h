// Legacy model streams as an older release wrote them: entries of a name in
// String's stream form, a 32-bit kind and a zero-ended content (bytes for
// kind 0, 16-bit units for any other).
//
//   std::vector<BYTE> bytes = LegacyStream({Entry(u"Other", 0, "x"), ModelEntry(model)});
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "com/types.h"

namespace storage_test {

struct LegacyEntry {
  std::u16string name;
  uint32_t kind;
  std::vector<BYTE> content;  // as written, its zero included
};

inline void AppendLittleEndian(std::vector<BYTE>& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i)
    bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// 16-bit units, little-endian, with the ending zero unit.
inline std::vector<BYTE> UnitContent(std::u16string_view text) {
  std::vector<BYTE> bytes;
  for (char16_t unit : text)
    AppendLittleEndian(bytes, unit, 2);
  AppendLittleEndian(bytes, 0, 2);
  return bytes;
}

// Bytes with the ending zero byte.
inline std::vector<BYTE> ByteContent(std::string_view text) {
  std::vector<BYTE> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

inline LegacyEntry ModelEntry(std::u16string_view model, std::u16string name = u"Schematics.mdl",
                              uint32_t kind = 1) {
  return {std::move(name), kind, UnitContent(model)};
}

// A name as String writes it: its unit count, then its units.
inline void AppendName(std::vector<BYTE>& bytes, std::u16string_view name) {
  AppendLittleEndian(bytes, static_cast<uint32_t>(name.size()), 4);
  for (char16_t unit : name)
    AppendLittleEndian(bytes, unit, 2);
}

inline std::vector<BYTE> LegacyStream(const std::vector<LegacyEntry>& entries) {
  std::vector<BYTE> bytes;
  for (const LegacyEntry& entry : entries) {
    AppendName(bytes, entry.name);
    AppendLittleEndian(bytes, entry.kind, 4);
    bytes.insert(bytes.end(), entry.content.begin(), entry.content.end());
  }
  return bytes;
}

}  // namespace storage_test
