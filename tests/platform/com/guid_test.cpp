/*
 * Checks the GUID literal, its conversion to and from braced text, and its equality, order and
 * hash. The literal is the reference for the rest: its fields are verified by static_assert first,
 * and the later tests use it to write their expected values. Text is written in upper case with
 * braces, while reading takes either case but nothing else that departs from that shape.
 */
#include "com/guid.h"

#include <gtest/gtest.h>

#include <sstream>

#include "com/text.h"

namespace {

constexpr GUID kSample = "{0002E005-0000-0000-C000-000000000046}"_guid;

TEST(GuidLiteral, ParsesEveryFieldAtCompileTime) {
  constexpr GUID g = "{12345678-9abc-DEF0-1234-56789ABCDEF0}"_guid;
  // The literal mixes cases on purpose. The first three groups become whole numbers, and the last
  // two fill Data4 byte by byte in reading order, so 1234 gives 0x12 and 0x34.
  static_assert(g.Data1 == 0x12345678u && g.Data2 == 0x9ABC && g.Data3 == 0xDEF0);
  static_assert(g.Data4[0] == 0x12 && g.Data4[1] == 0x34 && g.Data4[2] == 0x56 &&
                g.Data4[7] == 0xF0);
  static_assert("{00000000-0000-0000-0000-000000000000}"_guid == GUID_NULL);
}

TEST(GuidText, IsBracedUpperCase) {
  struct Case {
    GUID guid;
    const char16_t* text;
  };
  const Case cases[] = {
      {GUID_NULL, u"{00000000-0000-0000-0000-000000000000}"},
      {kSample, u"{0002E005-0000-0000-C000-000000000046}"},
      {"{abcdef01-2345-6789-abcd-ef0123456789}"_guid, u"{ABCDEF01-2345-6789-ABCD-EF0123456789}"},
      {"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"_guid, u"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(com::GuidToString(c.guid), c.text);
    GUID parsed{};
    // Fatal, since comparing `parsed` means nothing when the parse has failed.
    ASSERT_TRUE(com::GuidFromString(c.text, parsed));
    EXPECT_EQ(parsed, c.guid);
  }
  EXPECT_EQ(com::GuidToUtf8(kSample), "{0002E005-0000-0000-C000-000000000046}");
  std::ostringstream printed;
  // GoogleTest uses this overload to show a GUID in a failed comparison; without it the raw bytes
  // would be printed.
  PrintTo(kSample, &printed);
  EXPECT_EQ(printed.str(), "{0002E005-0000-0000-C000-000000000046}");
}

TEST(GuidText, ReadsEitherCase) {
  GUID parsed{};
  ASSERT_TRUE(com::GuidFromString(u"{0002e005-0000-0000-c000-000000000046}", parsed));
  EXPECT_EQ(parsed, kSample);
}

TEST(GuidText, RefusesMalformedTextAndLeavesTheOutput) {
  const char16_t* bad[] = {
      u"",
      u"0002E005-0000-0000-C000-000000000046",         // no braces
      u"{0002E005-0000-0000-C000-000000000046",        // no closing brace
      u"{0002E005-0000-0000-C000-0000000000461}",      // one digit too many
      u"{0002E005-0000-0000-C000-00000000004}",        // one digit short
      u"{0002E005-0000-0000-C00000-0000000046}",       // dash misplaced
      u"{0002E005+0000-0000-C000-000000000046}",       // not a dash
      u"{0002G005-0000-0000-C000-000000000046}",       // not a hex digit
      u"{0002E005-0000-0000-C000-00000000004\u0660}",  // a non-ASCII digit
      u" {0002E005-0000-0000-C000-000000000046}",
  };
  for (const char16_t* text : bad) {
    // Starting from a non-zero value shows a refusal that clears its output.
    GUID out = kSample;
    EXPECT_FALSE(com::GuidFromString(text, out)) << com::Utf16ToUtf8(text);
    EXPECT_EQ(out, kSample);
  }
}

// Equality looks at every one of the sixteen bytes, at run time as at compile
// time: a GUID that differs from the sample in any single byte is another one.
TEST(GuidEquality, EveryByteCounts) {
  static_assert(kSample == "{0002e005-0000-0000-c000-000000000046}"_guid);
  static_assert(!(kSample == "{0002E005-0000-0000-C000-000000000047}"_guid));
  const GUID same = kSample;
  EXPECT_TRUE(same == kSample);
  for (size_t byte = 0; byte < sizeof(GUID); ++byte) {
    SCOPED_TRACE(byte);
    GUID other = kSample;
    // Flipping one bit is sure to change the byte whatever it holds, for instance 0xC0 to 0xD0.
    // Both operand orders are then compared.
    reinterpret_cast<unsigned char*>(&other)[byte] ^= 0x10;
    EXPECT_FALSE(other == kSample);
    EXPECT_FALSE(kSample == other);
  }
}

TEST(GuidOrder, IsFieldWiseAndHashesEqualGuidsAlike) {
  constexpr GUID a = "{00000001-0000-0000-0000-000000000000}"_guid;
  constexpr GUID b = "{00000000-0001-0000-0000-000000000000}"_guid;
  constexpr GUID c = "{00000000-0000-0000-0000-000000000001}"_guid;
  // Data1 is 0 in both, so Data2 decides: 0 against 1. In the next line Data1 decides alone, and
  // a's 1 outranks the 1 in b's Data2.
  EXPECT_TRUE(c < b);
  EXPECT_TRUE(b < a);
  EXPECT_FALSE(a < a);
  // Equal values must hash alike or an unordered container would miss a stored key; the letter
  // case of the source text must leave no trace.
  EXPECT_EQ(com::GuidHash()(kSample),
            com::GuidHash()("{0002e005-0000-0000-c000-000000000046}"_guid));
}

}  // namespace
