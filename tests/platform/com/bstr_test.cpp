#include "com/bstr.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Frees the held BSTR at the end of a test.
struct Owned {
  BSTR text = nullptr;
  ~Owned() { SysFreeString(text); }
};

std::u16string_view Contents(BSTR text) {
  return std::u16string_view(text, SysStringLen(text));
}

TEST(Bstr, KnowsItsLengthsAndEndsWithAZero) {
  struct Case {
    std::u16string_view text;
  };
  const Case cases[] = {{u""}, {u"a"}, {u"diagram"}, {std::u16string_view(u"a\0b\0", 4)}};
  for (const Case& c : cases) {
    Owned b{SysAllocStringLen(c.text.data(), static_cast<UINT>(c.text.size()))};
    ASSERT_NE(b.text, nullptr);
    EXPECT_EQ(SysStringLen(b.text), c.text.size());
    EXPECT_EQ(SysStringByteLen(b.text), c.text.size() * 2);
    EXPECT_EQ(Contents(b.text), c.text);  // embedded zeros kept
    EXPECT_EQ(b.text[c.text.size()], u'\0');
  }
}

TEST(Bstr, SysAllocStringStopsAtTheFirstZero) {
  Owned b{SysAllocString(u"ab\0cd")};
  EXPECT_EQ(SysStringLen(b.text), 2u);
  Owned empty{SysAllocString(u"")};
  ASSERT_NE(empty.text, nullptr);
  EXPECT_EQ(SysStringLen(empty.text), 0u);
}

TEST(Bstr, NullIsTheEmptyString) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(Bstr, AllocatingWithoutTextGivesZeroedRoom) {
  Owned b{SysAllocStringLen(nullptr, 3)};
  ASSERT_NE(b.text, nullptr);
  EXPECT_EQ(Contents(b.text), std::u16string_view(u"\0\0\0", 3));
}

// An odd byte count still ends in a whole zero unit, so the string reads as text
// without running past its block (AddressSanitizer watches the reads below).
TEST(Bstr, ByteLengthsMayBeOddAndStillEndInAZeroUnit) {
  struct Case {
    UINT bytes;
    UINT units;         // SysStringLen
    size_t textLength;  // units before the first zero unit
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 1}, {3, 1, 2}, {4, 2, 2}, {5, 2, 3}};
  const char source[] = "abcde";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    for (const char* from : {source, static_cast<const char*>(nullptr)}) {
      Owned b{SysAllocStringByteLen(from, c.bytes)};
      ASSERT_NE(b.text, nullptr);
      EXPECT_EQ(SysStringByteLen(b.text), c.bytes);
      EXPECT_EQ(SysStringLen(b.text), c.units);
      const auto* bytes = reinterpret_cast<const char*>(b.text);
      const size_t room = (c.bytes + 1) / 2 * 2 + 2;  // through the terminating unit
      for (size_t i = 0; i < room; ++i) {
        EXPECT_EQ(bytes[i], from && i < c.bytes ? source[i] : '\0') << "byte " << i;
      }
      Owned copy{SysAllocString(b.text)};  // reads up to the zero unit
      ASSERT_NE(copy.text, nullptr);
      EXPECT_EQ(SysStringLen(copy.text), from ? c.textLength : 0u);
    }
  }
}

TEST(Bstr, ReallocatesFromInsideItself) {
  Owned b{SysAllocString(u"schematic")};
  ASSERT_TRUE(SysReAllocString(&b.text, b.text + 3));
  EXPECT_EQ(Contents(b.text), u"ematic");
  ASSERT_TRUE(SysReAllocStringLen(&b.text, b.text + 1, 3));
  EXPECT_EQ(Contents(b.text), u"mat");
  ASSERT_TRUE(SysReAllocString(&b.text, nullptr));
  EXPECT_EQ(SysStringLen(b.text), 0u);
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
}

// A string refilled with texts of every length keeps each one whole, with its
// length and its terminating zero, whether or not the old block had room.
TEST(Bstr, ReallocationKeepsEachTextWholeOverLongerAndShorterOnes) {
  Owned b{SysAllocString(u"a text of middling length")};
  const std::u16string texts[] = {u"short", u"", u"a text longer than the first one was, by far",
                                  u"abc", std::u16string(1000, u'z'), u"q"};
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(text.size());
    ASSERT_TRUE(SysReAllocStringLen(&b.text, text.data(), static_cast<UINT>(text.size())));
    EXPECT_EQ(SysStringLen(b.text), text.size());
    EXPECT_EQ(Contents(b.text), text);
    EXPECT_EQ(b.text[text.size()], u'\0');
  }
  // No text: a zeroed string of the length asked for.
  ASSERT_TRUE(SysReAllocStringLen(&b.text, nullptr, 2));
  EXPECT_EQ(SysStringLen(b.text), 2u);
  EXPECT_EQ(b.text[0], u'\0');
  EXPECT_EQ(b.text[1], u'\0');
}

// A text a few units longer than the string it is written over needs the
// old block's room for the length prefix too: from every starting length,
// each longer text is written whole (the address sanitizer sees a write past
// the block).
TEST(Bstr, ReallocationToASlightlyLongerTextStaysInsideItsBlock) {
  for (size_t from = 0; from < 6; ++from) {
    for (size_t longer = 1; longer <= 3; ++longer) {
      SCOPED_TRACE(std::to_string(from) + " + " + std::to_string(longer));
      const std::u16string before(from, u'a');
      const std::u16string after(from + longer, u'b');
      Owned b{SysAllocStringLen(before.data(), static_cast<UINT>(before.size()))};
      ASSERT_TRUE(SysReAllocStringLen(&b.text, after.data(), static_cast<UINT>(after.size())));
      EXPECT_EQ(Contents(b.text), after);
      EXPECT_EQ(b.text[after.size()], u'\0');
    }
  }
}

TEST(Bstr, RefusesLengthsBeyondItsPrefix) {
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
  EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}

}  // namespace
