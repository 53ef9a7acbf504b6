/*
 * Writes the host's lines to standard output and puts failed calls into words. Tell prints through
 * Line and, on failure, asks FailureText, which takes the thread's error information; call it
 * before another COM call can replace that information.
 */
#include "console.h"

#include <cstdio>

#include "com/com_ptr.h"
#include "com/errorinfo.h"
#include "com/text.h"
#include "framework/bstring.h"

namespace host {

void Line(std::string_view text) {
  // The explicit length is needed because a string_view need not end in a null character.
  std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
}

void Section(std::string_view title) {
  std::printf("\n== %.*s\n", static_cast<int>(title.size()), title.data());
}

std::string Utf8(std::u16string_view text) {
  return com::Utf16ToUtf8(text);
}

std::string FailureText(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  ComPtr<IErrorInfo> info;
  BString description;
  if (GetErrorInfo(0, info.Put()) == S_OK && info) info->GetDescription(description.Put());
  if (description.Length() == 0) return std::string("failure ") + code;
  return Utf8(description.View()) + " (" + code + ")";
}

bool Tell(HRESULT hr, std::string_view done, std::string_view attempt) {
  if (SUCCEEDED(hr)) {
    Line(done);
    return true;
  }
  Line("could not " + std::string(attempt) + ": " + FailureText(hr));
  return false;
}

}  // namespace host
