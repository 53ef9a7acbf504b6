#include "console.h"

#include <cstdio>

#include "com/text.h"

namespace host {

void Line(std::string_view text) {
  std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
}

void Section(std::string_view title) {
  std::printf("\n== %.*s\n", static_cast<int>(title.size()), title.data());
}

std::string Utf8(std::u16string_view text) {
  return com::Utf16ToUtf8(text);
}

std::string Hex(HRESULT hr) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
  return buffer;
}

}  // namespace host
