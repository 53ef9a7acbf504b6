/*
 * Formats numbers and escapes text for the SVG file. Text is handled one UTF-16 unit at a time and
 * converted to UTF-8 once, after every unit has been made fit for XML.
 */
#include "svg_text.h"

#include <charconv>

#include "com/text.h"

namespace host::picture {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A unit that XML 1.0 takes as it is (surrogates are judged by pairs).
bool IsPlainXmlUnit(char16_t unit) {
  if (unit < 0x20) return unit == u'\t' || unit == u'\n';
  return unit != 0xFFFE && unit != 0xFFFF;
}

const char16_t* EntityOf(char16_t unit) {
  switch (unit) {
    case u'&':
      return u"&amp;";
    case u'<':
      return u"&lt;";
    case u'>':
      return u"&gt;";
    case u'"':
      return u"&quot;";
    case u'\'':
      return u"&apos;";
    case u'\r':
      return u"&#13;";
    default:
      return nullptr;
  }
}

}  // namespace

void AppendNumber(std::string& out, double number) {
  // Negative zero compares equal to 0, so the assignment drops its sign. ToPicture makes such
  // zeros from a y of 0.
  if (number == 0) number = 0;  // no "-0"
  // The shortest form of a double takes at most 24 characters, as in "-2.2250738585072014e-308",
  // so to_chars cannot run out of room.
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

void AppendEscapedText(std::string& out, std::u16string_view text) {
  std::u16string escaped;
  escaped.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (const char16_t* entity = EntityOf(unit)) {
      escaped += entity;
    } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Both halves are copied together and the index moves past the low one, which would
      // otherwise count as unpaired in the next round.
      escaped += unit;
      escaped += text[++i];
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit) || !IsPlainXmlUnit(unit)) {
      escaped += kReplacement;
    } else {
      escaped += unit;
    }
  }
  out += com::Utf16ToUtf8(escaped);
}

}  // namespace host::picture
