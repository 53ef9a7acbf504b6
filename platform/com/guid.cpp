/*
 * Converts GUIDs to braced upper-case text, in UTF-16 or UTF-8, and reads such text back. Both
 * writers first size a string to 38 characters and let one template fill it in place, while
 * reading goes through the parser that also serves the compile-time literals.
 */
#include "com/guid.h"

#include <ostream>

#include "com/text.h"

namespace com {
namespace {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, into 38 characters.
template <class Char>
void WriteBraced(const GUID& g, Char* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t at = 0;
  auto put = [&](uint64_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
      out[at++] = static_cast<Char>(kHex[(value >> shift) & 0xF]);
    }
  };
  out[at++] = '{';
  put(g.Data1, 8);
  out[at++] = '-';
  put(g.Data2, 4);
  out[at++] = '-';
  put(g.Data3, 4);
  out[at++] = '-';
  put(g.Data4[0], 2);
  put(g.Data4[1], 2);
  out[at++] = '-';
  for (int i = 2; i < 8; ++i)
    put(g.Data4[i], 2);
  out[at++] = '}';
}

}  // namespace

std::u16string GuidToString(const GUID& guid) {
  std::u16string text(38, u'\0');
  WriteBraced(guid, text.data());
  return text;
}

std::string GuidToUtf8(const GUID& guid) {
  std::string text(38, '\0');
  WriteBraced(guid, text.data());
  return text;
}

bool GuidFromString(std::u16string_view text, GUID& out) {
  GUID parsed{};
  // The parser stores each field as soon as it is read, so a bad last digit would leave a
  // half-filled GUID; the local copy keeps `out` unchanged on failure.
  if (!detail::ParseBracedGuid(text.data(), text.size(), parsed)) return false;
  out = parsed;
  return true;
}

}  // namespace com

void PrintTo(const GUID& guid, std::ostream* os) {
  *os << com::GuidToUtf8(guid);
}
