// The lexical side of a text layout: UTF-16 little-endian units read one at a
// time from a stream, cut into tokens, quoted values, parenthesised
// references and numbers.
//
// A token is a run of units ended by TAB, LF, CR or NUL; the ending unit is
// consumed and belongs to no token, so two separators in a row give an empty
// token between them. The end of the data ends a token as a NUL would, and
// every read after it gives an empty token that ends there too: a stream
// that gives fewer bytes than a unit (the end, or a unit cut in half) counts
// as the end, so no loop over tokens can run on past it.
#pragma once

#include <string>
#include <string_view>

#include "com/com_ptr.h"
#include "com/stream.h"

namespace orvo::text_layout {

// How a token ended.
enum class TokenEnd {
  kSeparator,  // TAB, LF or CR
  kNul,        // a NUL unit
  kData,       // the end of the data
};

struct Token {
  std::u16string text;
  TokenEnd end = TokenEnd::kSeparator;
};

class LayoutStream {
 public:
  explicit LayoutStream(IStream* stream) : stream_(stream) {}

  // One unit: S_OK, or S_FALSE at the end of the data (the unit is then 0);
  // a failure of the stream itself is answered as it came.
  HRESULT ReadUnit(char16_t* unit);
  // The next token: S_OK, or the stream's failure (the token keeps what was
  // read before it).
  HRESULT ReadToken(Token* token);
  // The value of a quoted key, read right after the key's token: the first
  // unit (the opening quote) is dropped, then the value runs to the next
  // double quote, which is consumed, or to a NUL or the end of the data.
  // S_OK, or the stream's failure.
  HRESULT ReadQuotedValue(std::u16string* value);
  // Back to the very start of the stream (the byte-order mark included).
  HRESULT Rewind();
  bool AtEnd() const { return atEnd_; }

 private:
  ComPtr<IStream> stream_;
  bool atEnd_ = false;
};

// Whether `token` starts with `prefix`.
bool StartsWith(std::u16string_view token, std::u16string_view prefix);

// The name of a parenthesised reference: what follows `prefix` and the one
// character after it (the opening quote), up to the next double quote or the
// end of the token.
std::u16string ReferencedName(std::u16string_view token, std::u16string_view prefix);

// A number read from the start of the text with "." as the decimal point,
// whatever the process's locale; 0 for a text that does not start with one.
double LayoutNumber(const std::u16string& text);

// The parts of a node-on-link token: LINK ("<link>")<c> <position><c><c><mode>.
struct NodeOnLinkParts {
  std::u16string linkName;
  std::u16string position;
  std::u16string mode;
};

// Splits the node-on-link token (which starts with the "LINK (" prefix): the
// link name runs from one character after the prefix to the next double
// quote, and the text goes on two characters after that quote; then, leading
// blanks dropped, the position runs to the next blank and the text goes on
// two characters after that blank (so a single blank before the mode word
// costs the word its first character); then, leading blanks dropped, the
// mode word runs to the next blank. Each step stops at the end of the token:
// a part the token has no room for is empty.
NodeOnLinkParts SplitNodeOnLinkLine(std::u16string_view token);

}  // namespace orvo::text_layout
