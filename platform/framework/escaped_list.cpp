#include "framework/escaped_list.h"

#include <string>

namespace framework {
namespace {

constexpr OLECHAR kEscape = u'\\';

}  // namespace

String EscapeSeparators(std::u16string_view input, std::u16string_view separators) {
  String output;
  for (OLECHAR unit : input) {
    if (separators.find(unit) != std::u16string_view::npos) output.Append(kEscape);
    output.Append(unit);
  }
  return output;
}

String ReplaceEvery(std::u16string_view input, std::u16string_view from, std::u16string_view to) {
  if (from.empty()) return String(input);
  String output;
  size_t start = 0;
  for (size_t at = input.find(from); at != std::u16string_view::npos;
       at = input.find(from, start)) {
    output.Append(input.substr(start, at - start));
    output.Append(to);
    start = at + from.size();
  }
  output.Append(input.substr(start));
  return output;
}

String EscapeSeparator(std::u16string_view input, std::u16string_view separator) {
  std::u16string escaped(1, kEscape);
  escaped.append(separator);
  return ReplaceEvery(input, separator, escaped);
}

LONG SplitEscapedList(StringArray& pieces, std::u16string_view text, std::u16string_view separator,
                      LONG maxPieces) {
  if (separator.empty()) maxPieces = 1;
  constexpr size_t npos = std::u16string_view::npos;
  LONG appended = 0;
  size_t start = 0;  // where the rest of the text begins
  // Each turn splits one piece off the front of the rest, while pieces may be made.
  for (LONG left = maxPieces > 0 ? maxPieces : 0; left != 1; left = left > 0 ? left - 1 : 0) {
    std::u16string piece;
    size_t copied = start;  // the rest is copied into the piece up to here
    size_t at = text.find(separator, start);
    // A separator with a backslash of the text just before it stays in the
    // piece, and the backslash goes.
    auto escaped = [&](size_t found) { return found > copied && text[found - 1] == kEscape; };
    while (at != npos && escaped(at)) {
      piece.append(text.substr(copied, at - 1 - copied));
      piece.append(separator);
      copied = at + separator.size();
      at = text.find(separator, copied);
    }
    if (at == npos) {
      piece.append(text.substr(copied));
      pieces.Append(String(std::move(piece)));
      return appended + 1;
    }
    piece.append(text.substr(copied, at - copied));
    pieces.Append(String(std::move(piece)));
    ++appended;
    start = at + separator.size();
  }
  pieces.Append(String(text.substr(start)));
  return appended + 1;
}

}  // namespace framework
