// UTF-16 text helpers shared by the platform layers: conversions at the edges
// (UTF-8 on the command line and in logs) and one locale-free case rule.
//
// Case rule: ASCII letters and the Latin-1 letters U+00C0 to U+00FE (without
// U+00D7 and U+00F7) fold between their lower- and upper-case forms; U+00FF and
// every other character stay as they are.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace com {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Length of a zero-terminated text; null gives 0.
size_t TextLength(const char16_t* text);
// The text of a zero-terminated pointer; null gives the empty view.
std::u16string_view View(const char16_t* text);

char16_t ToUpper(char16_t c);
char16_t ToLower(char16_t c);
std::u16string ToUpper(std::u16string_view text);
// Negative, zero or positive as `a` sorts before, equal to or after `b`, ignoring case.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
// Whether `a` and `b` hold the same characters: the view's own comparison
// walks them one by one, this compares their bytes, for names compared on
// every element of a load.
inline bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

}  // namespace com
