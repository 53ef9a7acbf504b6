/*
 * Checks the String class: building it from pointers and BSTRs, searching, cutting, case,
 * comparison and its stream form. Lengths and indices count UTF-16 units, and a text may hold
 * zeros when it is built with a length. The stream form is a 32-bit count of units followed by the
 * units, and reading it replaces the text only once everything has arrived. The stream tests use a
 * fake stream to split, shorten or refuse the transfers.
 */
#include "framework/string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/text.h"
#include "fake_stream.h"
#include "largest_request.h"

namespace {

using framework_test::FakeStream;
using framework_test::LargestRequest;
using framework_test::MakeFakeStream;

// Turns texts into UTF-8 so that traces and failed comparisons print readably.
std::string Utf8(std::u16string_view text) {
  return com::Utf16ToUtf8(text);
}

TEST(StringTest, ConstructionTakesNullAsEmptyAndBstrByItsLength) {
  EXPECT_TRUE(String(static_cast<const OLECHAR*>(nullptr)).IsEmpty());
  EXPECT_TRUE(String::FromBSTR(nullptr).IsEmpty());

  const OLECHAR withZero[] = {u'a', 0, u'b'};
  BSTR bstr = SysAllocStringLen(withZero, 3);
  // FromBSTR uses the length stored with the BSTR and keeps all 3 units, while the plain
  // constructor stops at the zero after "a".
  EXPECT_EQ(String::FromBSTR(bstr).GetLength(), 3);
  EXPECT_EQ(String(bstr).GetLength(), 1);  // as a zero-terminated text
  SysFreeString(bstr);
}

TEST(StringTest, FormatFillsTheConversions) {
  EXPECT_EQ(String::Format(u"SCH%dD_", 12), u"SCH12D_");
  EXPECT_EQ(String::Format(u"%s-%s", u"a", u"b"), u"a-b");
  // The conversion expects an unsigned long, so the argument is cast to a type of that size.
  EXPECT_EQ(String::Format(u"%08lX", static_cast<ULONG>(0xBEEF)), u"0000BEEF");
  EXPECT_EQ(String::Format(u"no marks"), u"no marks");
}

TEST(StringTest, FindAnswersTheIndexOrMinusOne) {
  struct Case {
    std::u16string_view text, what;
    int start, exact, noCase;
  };
  const Case cases[] = {
      {u"Schematics.mdl", u".mdl", 0, 10, 10},
      {u"Schematics.MDL", u".mdl", 0, -1, 10},
      {u"abcabc", u"bc", 2, 4, 4},
      {u"abcabc", u"BC", 0, -1, 1},
      {u"abc", u"", 1, 1, 1},     // the empty text is found where the search starts
      {u"abc", u"", 3, 3, 3},     // ... also at the end
      {u"abc", u"a", 4, -1, -1},  // a start past the end finds nothing
      {u"abc", u"a", -5, 0, 0},   // a negative start is the beginning
      {u"abc", u"abcd", 0, -1, -1},
      {u"", u"x", 0, -1, -1},
      {u"\u00e9T\u00c9", u"\u00c9t\u00e9", 0, -1, 0},  // Latin-1 letters fold too
  };
  for (const Case& c : cases) {
    const String text(c.text);
    SCOPED_TRACE(Utf8(c.text) + " / " + Utf8(c.what));
    // The start limits where a match may begin, but the answer is still counted from the start of
    // the text: "bc" in "abcabc" from 2 skips the match at 1 and gives 4.
    EXPECT_EQ(text.Find(c.what, c.start), c.exact);
    EXPECT_EQ(text.FindNoCase(c.what, c.start), c.noCase);
  }
  EXPECT_EQ(String(u"a#b#c").Find(u'#', 2), 3);
  EXPECT_EQ(String(u"abc").Find(u'#'), -1);
}

TEST(StringTest, SubStringsAreClampedToTheText) {
  struct Case {
    String got;
    std::u16string_view expected;
  };
  // The table below calls the methods while it is being built, so this text must come first.
  const String text(u"abcdef");
  const Case cases[] = {
      {text.Left(2), u"ab"},    {text.Left(0), u""},    {text.Left(99), u"abcdef"},
      {text.Left(-1), u""},     {text.Right(2), u"ef"}, {text.Right(99), u"abcdef"},
      {text.Right(-3), u""},    {text.Mid(2), u"cdef"}, {text.Mid(2, 3), u"cde"},
      {text.Mid(4, 99), u"ef"}, {text.Mid(6), u""},     {text.Mid(99, 2), u""},
      {text.Mid(-2, 2), u"ab"}, {text.Mid(1, 0), u""},
  };
  // A negative start is moved to 0 without shortening the count, so Mid(-2, 2) gives "ab" and not
  // an empty text. Negative counts for Left and Right give an empty text.
  for (const Case& c : cases)
    EXPECT_EQ(Utf8(c.got), Utf8(c.expected));
}

TEST(StringTest, UpperCaseFollowsTheLocaleFreeRule) {
  String text(u"Node-\u00e9\u00ff1");
  // The last letter, U+00FF, stays as it is: its capital, U+0178, lies outside Latin-1.
  EXPECT_EQ(text.Upper(), u"NODE-\u00c9\u00ff1");
  EXPECT_EQ(text, u"Node-\u00e9\u00ff1");  // Upper leaves the text alone
  text.MakeUpper();
  EXPECT_EQ(text, u"NODE-\u00c9\u00ff1");
}

TEST(StringTest, TrimRemovesBlanksAndTabsOnly) {
  struct Case {
    std::u16string_view text, both, left, right;
  };
  const Case cases[] = {
      {u"  a b \t", u"a b", u"a b \t", u"  a b"},
      {u"\t\tx", u"x", u"x", u"\t\tx"},
      {u" \t ", u"", u"", u""},
      {u"", u"", u"", u""},
      {u"\na\r", u"\na\r", u"\na\r", u"\na\r"},  // line breaks are not blanks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    // Blanks inside the text stay: "  a b \t" trimmed on both sides is "a b".
    EXPECT_EQ(String(c.text).Trim(), c.both);
    EXPECT_EQ(String(c.text).TrimLeft(), c.left);
    EXPECT_EQ(String(c.text).TrimRight(), c.right);
  }
}

TEST(StringTest, CompareNoCaseAndExactEquality) {
  EXPECT_EQ(String(u"SCHEMATICS.mdl").CompareNoCase(u"schematics.MDL"), 0);
  EXPECT_LT(String(u"abc").CompareNoCase(u"ABD"), 0);
  EXPECT_GT(String(u"abd").CompareNoCase(u"ABC"), 0);
  // A text that is the beginning of the other sorts first.
  EXPECT_LT(String(u"ab").CompareNoCase(u"ABC"), 0);

  EXPECT_TRUE(String(u"Label") == u"Label");
  EXPECT_FALSE(String(u"Label") == u"label");
  // A null pointer compares as the empty text, in line with construction from null.
  EXPECT_TRUE(String() == static_cast<const OLECHAR*>(nullptr));
  EXPECT_TRUE(String(u"x") == String(u"x"));
  EXPECT_TRUE(String(u"x") == std::u16string(u"x"));
  EXPECT_TRUE(String(u"x") == std::u16string_view(u"x"));
  EXPECT_TRUE(u"x" == String(u"x"));
  EXPECT_FALSE(String(u"x") == String(u"x "));
}

TEST(StringTest, AllocSysStringMakesAnIndependentBstr) {
  String text(u"name");
  BSTR copy = text.AllocSysString();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(SysStringLen(copy), 4u);
  EXPECT_EQ(std::u16string_view(copy), u"name");
  // Changing the source after the copy shows that the BSTR has its own storage; the caller frees
  // it with SysFreeString.
  text.MakeUpper();
  EXPECT_EQ(std::u16string_view(copy), u"name");
  SysFreeString(copy);

  BSTR empty = String().AllocSysString();
  ASSERT_NE(empty, nullptr);  // an empty text is an empty BSTR, not null
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

TEST(StringStreamTest, WritesACountAndLittleEndianUnits) {
  auto stream = MakeFakeStream();
  ASSERT_EQ(String(u"A\u00e9\u20ac").WriteToStream(stream.Get()), S_OK);
  // The count is in units, not bytes: 3 units make 4 + 6 = 10 bytes, each unit with its low byte
  // first.
  const std::vector<unsigned char> expected = {3, 0, 0, 0, 0x41, 0, 0xE9, 0, 0xAC, 0x20};
  EXPECT_EQ(stream->Bytes(), expected);
}

TEST(StringStreamTest, RoundTripsEveryText) {
  // The explicit length keeps the zero and the "b" after it, which a zero-terminated constructor
  // would drop.
  const std::u16string withZero(u"a\0b", 3);
  const std::u16string longText(10000, u'\u4e2d');  // more than one read slice
  // U+1F600 needs a surrogate pair, so it counts as two units in the stream.
  const std::u16string_view texts[] = {u"", u"Schematics.mdl", u"\u00e9\u20ac\U0001F600", withZero,
                                       longText};
  for (std::u16string_view text : texts) {
    auto stream = MakeFakeStream();
    ASSERT_EQ(String(text).WriteToStream(stream.Get()), S_OK);
    auto reader = MakeFakeStream(stream->Bytes());
    // Three bytes per call split both the 4-byte count and the 2-byte units across reads.
    reader->chunk = 3;  // the reader must not depend on whole reads
    // The old text shows that a read replaces what was there, also when the text read is empty.
    String read(u"previous");
    ASSERT_EQ(read.ReadFromStream(reader.Get()), S_OK);
    EXPECT_EQ(read.View(), text);
  }
}

TEST(StringStreamTest, ATruncatedStreamFailsAndLeavesTheText) {
  const std::vector<std::vector<unsigned char>> truncated = {
      {},                                 // no count
      {2, 0},                             // half a count
      {3, 0, 0, 0, 0x41, 0},              // fewer units than counted
      {1, 0, 0, 0, 0x41},                 // half a unit
      {0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0},  // a count no stream of this size can give
  };
  for (const auto& bytes : truncated) {
    auto stream = MakeFakeStream(bytes);
    String text(u"kept");
    EXPECT_TRUE(FAILED(text.ReadFromStream(stream.Get())));
    // The old text must survive even when some units were read before the end, so they cannot be
    // stored straight into it.
    EXPECT_EQ(text, u"kept");
  }
}

TEST(StringStreamTest, ACountPastTheStreamAllocatesByWhatTheStreamHolds) {
  // A count of 2^32-1 units before 64 KiB of them: the read fails at the end
  // of the stream, having asked for memory by the units read, not the count.
  std::vector<unsigned char> bytes = {0xFF, 0xFF, 0xFF, 0xFF};
  // 64 KiB hold 32768 units, while the count claims almost 8 GiB of them.
  const size_t held = size_t{64} << 10;
  bytes.insert(bytes.end(), held, 0x41);
  auto stream = MakeFakeStream(std::move(bytes));
  String text(u"kept");
  // Starts recording after the input is built, so that just the read is measured.
  LargestRequest largest;
  EXPECT_TRUE(FAILED(text.ReadFromStream(stream.Get())));
  // The limit is 1 MiB, which leaves room for a buffer that grows in steps but not for one sized
  // by the count.
  EXPECT_LT(largest.Bytes(), 16 * held);
  EXPECT_EQ(text, u"kept");
}

TEST(StringStreamTest, StreamFailuresAreAnswered) {
  auto stream = MakeFakeStream({1, 0, 0, 0, 0x41, 0});
  stream->failure = STG_E_ACCESSDENIED;
  String text(u"kept");
  // The stream's own code comes back, not the general read or write fault.
  EXPECT_EQ(text.ReadFromStream(stream.Get()), STG_E_ACCESSDENIED);
  EXPECT_EQ(text.WriteToStream(stream.Get()), STG_E_ACCESSDENIED);
  EXPECT_EQ(text, u"kept");

  auto full = MakeFakeStream();
  // "kept" needs 4 + 8 = 12 bytes, so the count fits and the units do not.
  full->capacity = 5;
  EXPECT_EQ(text.WriteToStream(full.Get()), STG_E_WRITEFAULT);

  EXPECT_EQ(text.ReadFromStream(nullptr), E_POINTER);
  EXPECT_EQ(text.WriteToStream(nullptr), E_POINTER);
}

}  // namespace
