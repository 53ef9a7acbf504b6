// GUID, IID and CLSID, with a compile-time parser of the braced text form.
//
//   static constexpr IID iid = "{00000000-0000-0000-C000-000000000046}"_guid;
//
// A malformed literal does not compile. The run-time conversions between GUID
// and text (CLSIDFromString, StringFromGUID2) live in com/class_table.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

#include "com/types.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    // Most comparisons (interface queries along a list) fail on the first field.
    if (a.Data1 != b.Data1) return false;
    if (!std::is_constant_evaluated()) {
      // The other twelve bytes at once (a GUID has no padding).
      const auto* left = reinterpret_cast<const unsigned char*>(&a);
      const auto* right = reinterpret_cast<const unsigned char*>(&b);
      return std::memcmp(left + sizeof(a.Data1), right + sizeof(b.Data1),
                         sizeof(GUID) - sizeof(a.Data1)) == 0;
    }
    if (a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
      if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
  }
  // Field-wise order, so GUIDs can key ordered containers.
  friend constexpr bool operator<(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    for (int i = 0; i < 8; ++i) {
      if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
    }
    return false;
  }
};
static_assert(sizeof(GUID) == 16, "a GUID is compared and hashed as its sixteen bytes");

using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};
inline constexpr CLSID CLSID_NULL{};

namespace com::detail {

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits in either case).
// Answers false for any other text.
template <class Char>
constexpr bool ParseBracedGuid(const Char* text, size_t length, GUID& out) {
  if (length != 38 || text[0] != '{' || text[37] != '}') return false;
  constexpr size_t kDashes[] = {9, 14, 19, 24};
  for (size_t dash : kDashes) {
    if (text[dash] != '-') return false;
  }
  auto hex = [&](size_t from, size_t count, uint64_t& value) {
    value = 0;
    for (size_t i = from; i < from + count; ++i) {
      const auto unit = static_cast<uint32_t>(text[i]);
      const int digit = unit > 127 ? -1 : HexDigit(static_cast<char>(unit));
      if (digit < 0) return false;
      value = value * 16 + static_cast<uint64_t>(digit);
    }
    return true;
  };
  uint64_t v = 0;
  if (!hex(1, 8, v)) return false;
  out.Data1 = static_cast<uint32_t>(v);
  if (!hex(10, 4, v)) return false;
  out.Data2 = static_cast<uint16_t>(v);
  if (!hex(15, 4, v)) return false;
  out.Data3 = static_cast<uint16_t>(v);
  constexpr size_t kBytes[] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!hex(kBytes[i], 2, v)) return false;
    out.Data4[i] = static_cast<uint8_t>(v);
  }
  return true;
}

}  // namespace com::detail

// The braced text as a compile-time constant; ill-formed text is a compile error.
consteval GUID operator""_guid(const char* text, size_t length) {
  GUID g{};
  if (!com::detail::ParseBracedGuid(text, length, g)) {
    throw "malformed GUID literal";  // not a constant expression: rejected at compile time
  }
  return g;
}

namespace com {

// Braced upper-case text, as registry keys are written:
// "{00000000-0000-0000-C000-000000000046}".
std::u16string GuidToString(const GUID& guid);
// The same text in UTF-8, for logs and test messages.
std::string GuidToUtf8(const GUID& guid);
// Parses the braced form (either case); false on any other text.
bool GuidFromString(std::u16string_view text, GUID& out);

struct GuidHash {
  size_t operator()(const GUID& g) const noexcept {
    uint64_t lo = 0, hi = 0;
    std::memcpy(&lo, &g, sizeof lo);
    std::memcpy(&hi, reinterpret_cast<const unsigned char*>(&g) + sizeof lo, sizeof hi);
    return std::hash<uint64_t>()(lo ^ (hi * 0x9E3779B97F4A7C15ull));
  }
};

}  // namespace com

// GoogleTest prints GUIDs through this.
void PrintTo(const GUID& guid, std::ostream* os);
