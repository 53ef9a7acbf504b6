/*
 * Checks text conversion between UTF-8 and UTF-16, null-tolerant length and view helpers, and the
 * rules for comparing text with and without case. Malformed input is expected to give replacement
 * characters instead of an error. Most tests run tables of input and expected result through the
 * functions.
 */
#include "com/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Utf16, RoundTripsEveryEncodingLength) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"plain ASCII", u"plain ASCII"},
      {"caf\xC3\xA9", u"caf\u00E9"},                         // two bytes
      {"\xE2\x82\xAC 5", u"\u20AC 5"},                       // three bytes
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},                 // four bytes: a surrogate pair
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},                 // U+10FFFF, the last code point
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // embedded zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(com::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(com::Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Utf8Utf16, MalformedUtf8BecomesReplacementCharacters) {
  // Each bad byte gives one U+FFFD and decoding resumes at the next byte. In the truncated
  // three-byte case the lead byte fails first, then its continuation stands alone, which makes
  // two. After "\xC3" the bracket is kept, because it is a valid character of its own.
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"\x80", u"\uFFFD"},                                // lone continuation byte
      {"a\xC3", u"a\uFFFD"},                              // truncated sequence at the end
      {"\xE2\x82", u"\uFFFD\uFFFD"},                      // truncated three-byte sequence
      {"\xC3(", u"\uFFFD("},                              // continuation missing
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xFF", u"\uFFFD"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(com::Utf8ToUtf16(c.utf8), c.utf16);
}

TEST(Utf8Utf16, UnpairedSurrogatesBecomeReplacementCharacters) {
  // The literal is split because "b" is a hex digit and would otherwise become part of the \x
  // escape. EF BF BD is U+FFFD in UTF-8.
  EXPECT_EQ(com::Utf16ToUtf8(u"a\xD800"
                             u"b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(com::Utf16ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
  EXPECT_EQ(com::Utf16ToUtf8(std::u16string(1, char16_t{0xD83D})), "\xEF\xBF\xBD");
}

TEST(TextLength, TreatsNullAsEmpty) {
  EXPECT_EQ(com::TextLength(nullptr), 0u);
  EXPECT_EQ(com::TextLength(u"abc"), 3u);
  EXPECT_TRUE(com::View(nullptr).empty());
  EXPECT_EQ(com::View(u"abc"), u"abc");
}

TEST(CaseRule, FoldsAsciiAndLatin1LettersOnly) {
  struct Case {
    char16_t lower;
    char16_t upper;
  };
  // Upper and lower case lie 0x20 apart in both ranges; the rows take letters at or near the
  // edges.
  const Case folding[] = {{u'a', u'A'},
                          {u'z', u'Z'},
                          {u'\u00E0', u'\u00C0'},
                          {u'\u00E9', u'\u00C9'},
                          {u'\u00FE', u'\u00DE'}};
  for (const Case& c : folding) {
    EXPECT_EQ(com::ToUpper(c.lower), c.upper);
    EXPECT_EQ(com::ToLower(c.upper), c.lower);
  }
  // Characters that stay as they are both ways.
  const char16_t fixed[] = {u'1',      u'@',      u'[',      u'\u00D7', u'\u00F7',
                            u'\u00FF', u'\u00DF', u'\u0101', u'\u0100', u'\u03B1'};
  for (char16_t c : fixed) {
    EXPECT_EQ(com::ToUpper(c), c) << static_cast<int>(c);
    EXPECT_EQ(com::ToLower(c), c) << static_cast<int>(c);
  }
  EXPECT_EQ(com::ToUpper(u"Stra\u00DFe caf\u00E9"), u"STRA\u00DFE CAF\u00C9");
}

TEST(CaseRule, ComparesWithoutCase) {
  struct Case {
    std::u16string_view a;
    std::u16string_view b;
    // Only the sign counts. A text that is the beginning of the other sorts first, so "ab" comes
    // before "abc".
    int sign;
  };
  const Case cases[] = {
      {u"abc", u"ABC", 0},        {u"Caf\u00E9", u"CAF\u00C9", 0},
      {u"abc", u"abd", -1},       {u"ABD", u"abc", 1},
      {u"ab", u"abc", -1},        {u"", u"", 0},
      {u"\u00FF", u"\u0178", -1},  // no fold outside the rule
  };
  for (const Case& c : cases) {
    const int r = com::CompareNoCase(c.a, c.b);
    // Reduces any result to -1, 0 or 1, because the size of the number is not part of the rule.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << com::Utf16ToUtf8(c.a) << " / " << com::Utf16ToUtf8(c.b);
    EXPECT_EQ(com::EqualsNoCase(c.a, c.b), c.sign == 0);
  }
}

TEST(SameText, AsksForEveryCharacterAndTheLength) {
  struct Case {
    std::u16string_view a;
    std::u16string_view b;
    bool same;
  };
  // Case matters here. The rows cover a prefix on either side, a difference in the last character
  // only, and a difference after an embedded zero, which a comparison that stops at zero would
  // miss.
  const Case cases[] = {
      {u"X", u"X", true},          {u"", u"", true},
      {u"Name", u"name", false},   {u"Origin", u"OriginNode", false},
      {u"OriginNode", u"Origin", false}, {u"", u"X", false},
      {u"ExtremityNode", u"ExtremityNodf", false},
      {std::u16string_view(u"a\0b", 3), std::u16string_view(u"a\0c", 3), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(com::SameText(c.a, c.b), c.same)
        << com::Utf16ToUtf8(c.a) << " / " << com::Utf16ToUtf8(c.b);
  }
}

}  // namespace
