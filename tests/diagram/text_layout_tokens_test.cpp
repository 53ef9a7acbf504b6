// The lexical side of the text layout: tokens and quoted values read from a
// stream that may end anywhere, parenthesised references, the node-on-link
// token's parts, and numbers read with "." whatever the locale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "com/text.h"
#include "diagram/text_layout_tokens.h"
#include "support/comma_locale.h"
#include "support/diagram/text_layout_blob.h"

namespace orvo::testing {
namespace {

using text_layout::LayoutStream;
using text_layout::Token;
using text_layout::TokenEnd;

// Puts the bytes into a new memory blob and returns its IStream view. A failure is recorded with
// EXPECT, since a fatal ASSERT cannot be used in a function that returns a value.
ComPtr<IStream> StreamOf(const std::vector<BYTE>& bytes) {
  ComPtr<IMemoryBlobStream> blob;
  EXPECT_EQ(MakeLayoutBlob(bytes, blob.Put()), S_OK);
  return blob.As<IStream>();
}

// The tests rely on no terminator being added: the last token has to end with the data, not at a
// NUL.
std::vector<BYTE> BytesOf(std::u16string_view units) {
  std::vector<BYTE> bytes;
  AppendUnits(&bytes, units);
  return bytes;
}

// Every token up to the end of the data, each followed by how it ended.
std::vector<std::string> Tokens(const std::vector<BYTE>& bytes) {
  // The pointer from StreamOf lives only to the end of this statement, so the reads below depend
  // on the reader keeping the stream alive itself.
  LayoutStream in(StreamOf(bytes).Get());
  std::vector<std::string> tokens;
  // The bound turns a reader that never reports kData into a test failure instead of a hang.
  for (int guard = 0; guard < 100; ++guard) {
    Token token;
    EXPECT_EQ(in.ReadToken(&token), S_OK);
    const char* end = token.end == TokenEnd::kSeparator ? "|" : token.end == TokenEnd::kNul ? "0" : "$";
    tokens.push_back(com::Utf16ToUtf8(token.text) + end);
    // Checked after the push, so the last token is kept even when it is empty: no bytes at all
    // still give one "$".
    if (token.end == TokenEnd::kData) return tokens;
  }
  ADD_FAILURE() << "the data never ended";
  return tokens;
}

TEST(TextLayoutTokensTest, TokensEndAtSeparatorsNulsAndTheEndOfTheData) {
  // CR and LF each end a token, so the pair leaves an empty "|" between b and c.
  EXPECT_EQ(Tokens(BytesOf(u"a\tb\r\nc")), (std::vector<std::string>{"a|", "b|", "|", "c$"}));
  // The length is given because a view built from the bare literal would stop at the NUL.
  EXPECT_EQ(Tokens(BytesOf(std::u16string_view(u"a\0b", 3))),
            (std::vector<std::string>{"a0", "b$"}));
  EXPECT_EQ(Tokens({}), (std::vector<std::string>{"$"}));
  // A unit cut in half is the end of the data.
  std::vector<BYTE> cut = BytesOf(u"ab");
  // Two units are four bytes; with three left, "a" is whole and the half of "b" is dropped.
  cut.pop_back();
  EXPECT_EQ(Tokens(cut), (std::vector<std::string>{"a$"}));
}

TEST(TextLayoutTokensTest, AQuotedValueDropsItsFirstUnitAndEndsAtAQuoteANulOrTheEnd) {
  const struct {
    std::u16string_view units;
    std::string value;
    // Shows where the value left the stream. After "N1" and a tab it is an empty "|": the closing
    // quote was consumed, the tab was not.
    std::string next;  // the token after the value
  } cases[] = {
      {u"\"N1\"\tx", "N1", "|"},
      {u"\"N1\"rest\tx", "N1", "rest|"},
      {u"'N1\"", "N1", "$"},                                  // any unit stands for the quote
      {std::u16string_view(u"\0N1\"", 4), "", "N1\"$"},      // a NUL there: empty
      {u"\"unbalanced", "unbalanced", "$"},
      {u"", "", "$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.units));
    LayoutStream in(StreamOf(BytesOf(c.units)).Get());
    std::u16string value;
    EXPECT_EQ(in.ReadQuotedValue(&value), S_OK);
    EXPECT_EQ(com::Utf16ToUtf8(value), c.value);
    Token next;
    EXPECT_EQ(in.ReadToken(&next), S_OK);
    // Only the end of the data is told apart here; a separator and a NUL would both show as "|".
    EXPECT_EQ(com::Utf16ToUtf8(next.text) + (next.end == TokenEnd::kData ? "$" : "|"), c.next);
  }
}

TEST(TextLayoutTokensTest, AReferenceNamesTheTextBetweenItsQuotesOrUpToTheEnd) {
  const struct {
    std::u16string_view token;
    std::u16string name;
  } cases[] = {
      {u"NODE (\"N12\")", u"N12"},
      {u"NODE (\"N12", u"N12"},
      {u"NODE (", u""},
      {u"NODE (\"", u""},
      {u"NODE (x\"\")", u""},
  };
  for (const auto& c : cases) {
    // A missing closing quote takes the rest of the token, and a token that stops at the prefix
    // gives an empty name.
    EXPECT_EQ(text_layout::ReferencedName(c.token, u"NODE ("), c.name)
        << com::Utf16ToUtf8(c.token);
  }
}

TEST(TextLayoutTokensTest, TheNodeOnLinkTokenIsSplitStepByStepInsideTheToken) {
  const struct {
    std::u16string_view token;
    std::u16string link, position, mode;
  } cases[] = {
      {u"LINK (\"L1\") 0.5  F_RELATIVE", u"L1", u"0.5", u"F_RELATIVE"},
      {u"LINK (\"L1\")   12  F_RELATIVE more", u"L1", u"12", u"F_RELATIVE"},
      // One blank before the mode word costs it its first character.
      {u"LINK (\"L1\") 0.5 F_RELATIVE", u"L1", u"0.5", u"_RELATIVE"},
      {u"LINK (\"L1\") 0.5", u"L1", u"0.5", u""},
      {u"LINK (\"L1\")", u"L1", u"", u""},
      {u"LINK (\"L1\"", u"L1", u"", u""},
      {u"LINK (\"L1", u"L1", u"", u""},
      {u"LINK (", u"", u"", u""},
      {u"LINK (\"\") 3  F_RELATIVE", u"", u"3", u"F_RELATIVE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.token));
    // Extra blanks before the position are skipped and text after the mode word is dropped. A
    // token that breaks off keeps the parts already read and leaves the others empty.
    const text_layout::NodeOnLinkParts parts = text_layout::SplitNodeOnLinkLine(c.token);
    EXPECT_EQ(parts.linkName, c.link);
    EXPECT_EQ(parts.position, c.position);
    EXPECT_EQ(parts.mode, c.mode);
  }
}

TEST(TextLayoutTokensTest, NumbersReadTheirLeadingNumberWithAPointWhateverTheLocale) {
  CommaLocale locale;
  // Under a locale with a decimal point, "12,5" would read as 12 anyway and the test would prove
  // nothing.
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  const struct {
    std::u16string text;
    double number;
  } cases[] = {
      {u"12.5", 12.5}, {u"12,5", 12.0}, {u"-3e2x", -300.0}, {u"", 0.0}, {u"abc", 0.0},
  };
  for (const auto& c : cases) {
    // Exact comparison works because each expected value is exact in a double. Reading stops at
    // the first unit that does not fit: "-3e2x" gives -300, and text without a leading number
    // gives 0.
    EXPECT_EQ(text_layout::LayoutNumber(c.text), c.number) << com::Utf16ToUtf8(c.text);
  }
  EXPECT_TRUE(std::isinf(text_layout::LayoutNumber(u"1e999")));
}

}  // namespace
}  // namespace orvo::testing
