#include "framework/escaped_list.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "com/text.h"

namespace framework {
namespace {

std::vector<std::string> Split(std::u16string_view text, std::u16string_view separator,
                               LONG maxPieces, LONG* appended = nullptr) {
  StringArray pieces;
  pieces.Append(String(u"before"));  // the pieces are appended after what is there
  const LONG count = SplitEscapedList(pieces, text, separator, maxPieces);
  if (appended) *appended = count;
  std::vector<std::string> texts;
  for (int i = 1; i < pieces.GetCount(); ++i)
    texts.push_back(com::Utf16ToUtf8(pieces[i].View()));
  EXPECT_EQ(count, static_cast<LONG>(texts.size()));
  return texts;
}

using Pieces = std::vector<std::string>;

TEST(EscapeSeparators, PutsABackslashBeforeEverySeparatorUnit) {
  EXPECT_EQ(EscapeSeparators(u"a,b:c", u",:"), String(u"a\\,b\\:c"));
  EXPECT_EQ(EscapeSeparators(u"a\\b", u","), String(u"a\\b"));
  EXPECT_EQ(EscapeSeparators(u",,", u","), String(u"\\,\\,"));
  EXPECT_EQ(EscapeSeparators(u"", u","), String(u""));
}

TEST(EscapeSeparator, PutsABackslashBeforeEveryWholeSeparatorFromTheLeft) {
  EXPECT_EQ(EscapeSeparator(u"a::b", u"::"), String(u"a\\::b"));
  EXPECT_EQ(EscapeSeparator(u"a:::b", u"::"), String(u"a\\:::b"));
  EXPECT_EQ(EscapeSeparator(u"a:b", u"::"), String(u"a:b"));
  EXPECT_EQ(EscapeSeparator(u"::", u""), String(u"::"));
  // What it writes, the splitter reads back whole.
  StringArray pieces;
  ASSERT_EQ(SplitEscapedList(pieces, EscapeSeparator(u"x::y:::z", u"::").View(), u"::", 0), 1);
  EXPECT_EQ(pieces[0], String(u"x::y:::z"));
}

TEST(ReplaceEvery, ReplacesFromTheLeftWithoutOverlap) {
  EXPECT_EQ(ReplaceEvery(u"aaa", u"aa", u"b"), String(u"ba"));
  EXPECT_EQ(ReplaceEvery(u"a\r\nb", u"\r\n", u"\\n"), String(u"a\\nb"));
  EXPECT_EQ(ReplaceEvery(u"abc", u"", u"x"), String(u"abc"));
}

struct SplitCase {
  std::u16string text;
  std::u16string separator;
  LONG max;
  Pieces pieces;
};

// Names the case by its input, so that the listed tests say what they split.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << '"' << com::Utf16ToUtf8(c.text) << "\" at \"" << com::Utf16ToUtf8(c.separator) << "\" max "
      << c.max;
}

class SplitEscapedListTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitEscapedListTest, SplitsAtUnescapedSeparators) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(Split(c.text, c.separator, c.max), c.pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitEscapedListTest,
    ::testing::Values(
        SplitCase{u"a#b#c", u"#", 0, {"a", "b", "c"}}, SplitCase{u"a#b#c", u"#", 2, {"a", "b#c"}},
        SplitCase{u"a#b#c", u"#", 1, {"a#b#c"}}, SplitCase{u"a#b#c", u"#", -3, {"a", "b", "c"}},
        SplitCase{u"a\\#b#c", u"#", 0, {"a#b", "c"}}, SplitCase{u"a\\#b", u"#", 0, {"a#b"}},
        SplitCase{u"\\#b", u"#", 0, {"#b"}}, SplitCase{u"", u"#", 0, {""}},
        SplitCase{u"#a", u"#", 0, {"", "a"}}, SplitCase{u"a#", u"#", 0, {"a", ""}},
        SplitCase{u"a##b", u"#", 0, {"a", "", "b"}},
        // The last piece of a limited split keeps its escapes as they stand.
        SplitCase{u"a#b\\#c", u"#", 2, {"a", "b\\#c"}}, SplitCase{u"a\\#b", u"#", 1, {"a\\#b"}},
        // A backslash not before a separator stays.
        SplitCase{u"a\\b#c", u"#", 0, {"a\\b", "c"}},
        // Separators of several units: an escape is a backslash before the whole separator.
        SplitCase{u"a::b\\::c::d", u"::", 0, {"a", "b::c", "d"}},
        SplitCase{u"a:b::c", u"::", 0, {"a:b", "c"}}, SplitCase{u"x,y\\,z", u",", 0, {"x", "y,z"}},
        SplitCase{u"p:", u":", 0, {"p", ""}}));

TEST(SplitEscapedList, ATextEndingInABackslashDoesNotSurviveTheEncoding) {
  // "a\" escaped and joined to "b" comes back as one piece, without the backslash.
  const String joined = EscapeSeparators(u"a\\", u"#") + u"#" + u"b";
  EXPECT_EQ(Split(joined.View(), u"#", 0), (Pieces{"a#b"}));
}

TEST(SplitEscapedList, SplitsLongTextsWithoutDeepCalls) {
  std::u16string text;
  const int n = 200000;
  for (int i = 0; i < n; ++i)
    text += u"x#";
  LONG appended = 0;
  const Pieces pieces = Split(text, u"#", 0, &appended);
  EXPECT_EQ(appended, n + 1);
  EXPECT_EQ(pieces.back(), "");
}

}  // namespace
}  // namespace framework
