#include "components/statement_text.h"

#include <sqlite3.h>

#include <string>

namespace components {

namespace {

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

// The position after the blanks, semicolons and comments that start at `at`.
size_t SkipNothing(std::u16string_view text, size_t at) {
  while (at < text.size()) {
    if (IsBlank(text[at]) || text[at] == u';') {
      ++at;
    } else if (text.substr(at, 2) == u"--") {
      const size_t end = text.find(u'\n', at);
      at = end == std::u16string_view::npos ? text.size() : end + 1;
    } else if (text.substr(at, 2) == u"/*") {
      const size_t end = text.find(u"*/", at + 2);
      at = end == std::u16string_view::npos ? text.size() : end + 2;
    } else {
      break;
    }
  }
  return at;
}

// The length of the statement at the start of `text`, up to and with the
// semicolon that completes it; npos when no semicolon does.
size_t CompleteLength(std::u16string_view text) {
  std::u16string prefix;
  for (size_t at = text.find(u';'); at != std::u16string_view::npos; at = text.find(u';', at + 1)) {
    prefix.assign(text.substr(0, at + 1));
    if (sqlite3_complete16(prefix.c_str())) return at + 1;
  }
  return std::u16string_view::npos;
}

std::u16string_view TrimEnd(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

}  // namespace

StatementSplit SplitFirstStatement(std::u16string_view text) {
  const size_t start = SkipNothing(text, 0);
  if (start == text.size()) return {};
  const size_t length = CompleteLength(text.substr(start));
  if (length == std::u16string_view::npos) return {text, {}};
  const size_t end = start + length;
  std::u16string_view rest = text.substr(SkipNothing(text, end));
  const size_t restLength = CompleteLength(rest);
  if (restLength != std::u16string_view::npos) rest = rest.substr(0, restLength - 1);
  return {text.substr(0, end), TrimEnd(rest)};
}

}  // namespace components
