/*
 * Turns a stream of UTF-16 units into tokens and quoted values, and cuts names, numbers and link
 * positions out of token text. ReadToken and ReadQuotedValue both pull units through ReadUnit, so
 * they share one stream position and one end flag, and a quoted value has to be read directly
 * after its key's token. The text helpers keep no state and clamp their positions to the text
 * length.
 */
#include "diagram/text_layout_tokens.h"

#include "com/numbers.h"
#include "framework/stream_io.h"

namespace orvo::text_layout {
namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kBlank = u' ';

bool IsSeparator(char16_t unit) {
  return unit == u'\t' || unit == u'\n' || unit == u'\r';
}

// The position `count` units after `from`, kept inside the text.
size_t Advance(std::u16string_view text, size_t from, size_t count) {
  // Comparing with the remaining length avoids a sum that could wrap; the first test keeps that
  // subtraction from wrapping too.
  return from >= text.size() || count >= text.size() - from ? text.size() : from + count;
}

size_t SkipBlanks(std::u16string_view text, size_t from) {
  while (from < text.size() && text[from] == kBlank) ++from;
  return from;
}

// The position of `unit` at or after `from`; the end of the text when none.
size_t FindFrom(std::u16string_view text, size_t from, char16_t unit) {
  const size_t found = from < text.size() ? text.find(unit, from) : std::u16string_view::npos;
  return found == std::u16string_view::npos ? text.size() : found;
}

}  // namespace

HRESULT LayoutStream::ReadUnit(char16_t* unit) {
  *unit = 0;
  if (atEnd_) return S_FALSE;
  unsigned char bytes[2] = {};
  const HRESULT hr = QvStreamRead(stream_.Get(), bytes, sizeof bytes);
  // A short read is the end of the data, however much of a unit it gave.
  if (hr == STG_E_READFAULT) {
    // The flag stays set until Rewind succeeds, so later reads answer S_FALSE without touching the
    // stream.
    atEnd_ = true;
    return S_FALSE;
  }
  if (FAILED(hr)) return hr;
  *unit = static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
  return S_OK;
}

HRESULT LayoutStream::ReadToken(Token* token) {
  token->text.clear();
  for (;;) {
    char16_t unit = 0;
    const HRESULT hr = ReadUnit(&unit);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) {
      token->end = TokenEnd::kData;
      return S_OK;
    }
    if (unit == 0) {
      token->end = TokenEnd::kNul;
      return S_OK;
    }
    if (IsSeparator(unit)) {
      token->end = TokenEnd::kSeparator;
      return S_OK;
    }
    token->text.push_back(unit);
  }
}

HRESULT LayoutStream::ReadQuotedValue(std::u16string* value) {
  value->clear();
  char16_t unit = 0;
  // The opening quote, whatever unit stands there.
  HRESULT hr = ReadUnit(&unit);
  // A NUL or the end of the data here leaves the value empty; S_FALSE becomes S_OK, so callers see
  // only real stream failures.
  if (hr != S_OK || unit == 0) return FAILED(hr) ? hr : S_OK;
  for (;;) {
    hr = ReadUnit(&unit);
    if (hr != S_OK || unit == 0 || unit == kQuote) return FAILED(hr) ? hr : S_OK;
    value->push_back(unit);
  }
}

HRESULT LayoutStream::Rewind() {
  LARGE_INTEGER start{};
  const HRESULT hr = stream_->Seek(start, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr)) atEnd_ = false;
  return hr;
}

bool StartsWith(std::u16string_view token, std::u16string_view prefix) {
  // substr shortens itself to a short token, which then compares unequal.
  return token.substr(0, prefix.size()) == prefix;
}

std::u16string ReferencedName(std::u16string_view token, std::u16string_view prefix) {
  const size_t start = Advance(token, prefix.size(), 1);
  return std::u16string(token.substr(start, FindFrom(token, start, kQuote) - start));
}

double LayoutNumber(const std::u16string& text) {
  return wcstod(text.c_str(), nullptr);
}

NodeOnLinkParts SplitNodeOnLinkLine(std::u16string_view token) {
  constexpr std::u16string_view kPrefix = u"LINK (";
  NodeOnLinkParts parts;
  size_t at = Advance(token, kPrefix.size(), 1);
  size_t end = FindFrom(token, at, kQuote);
  parts.linkName = token.substr(at, end - at);
  // For LINK ("A") 0.5  xy, with two blanks before xy, the name is at 7 and its closing quote at
  // 8; two further is the blank at 10, and the position starts at 11.
  at = SkipBlanks(token, Advance(token, end, 2));
  end = FindFrom(token, at, kBlank);
  parts.position = token.substr(at, end - at);
  // In that example the position ends at 14, so the mode starts at 16 and is xy.
  at = SkipBlanks(token, Advance(token, end, 2));
  end = FindFrom(token, at, kBlank);
  parts.mode = token.substr(at, end - at);
  return parts;
}

}  // namespace orvo::text_layout
