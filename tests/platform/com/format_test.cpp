/*
 * Checks the printf-like formatter in two stages. The static_asserts settle at compile time which
 * pairs of format text and argument types are accepted, by way of the Formats concept, so a wrong
 * pair stops the build of this test. The tests then compare run-time output: FormatW returns a
 * string of any length, while FormatInto and the C entry wsprintfW write to the caller's buffer,
 * answer the length or -1, and stop at 1024 characters.
 */
#include "com/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "com/bstr.h"
#include "com/guid.h"
#include "com/text.h"

namespace {

// A format text as a template argument, so that a concept can try to form the
// checked format from it.
template <size_t N>
struct Literal {
  char16_t text[N];
  // N counts the literal's closing zero, so the copy is zero-terminated too. Copying into a member
  // array is what lets the text serve as a template argument, which a string literal cannot do
  // directly.
  consteval Literal(const char16_t (&from)[N]) {
    for (size_t i = 0; i < N; ++i)
      text[i] = from[i];
  }
};

// Its int parameter forces whatever is written there to be a constant expression. In Formats the
// comma expression builds the checked format and then yields 0; if the build is no constant
// expression, substitution fails and the concept is false instead of the compilation breaking.
template <int>
struct ConstantProbe {};

// True when the format text compiles with arguments of the types Args.
template <Literal Format, class... Args>
concept Formats = requires {
  typename ConstantProbe<(com::WFormat<Args...>(Format.text), 0)>;
};

// What compiles.
static_assert(Formats<u"%d", int32_t>);
static_assert(Formats<u"%ld", int32_t>);
static_assert(Formats<u"%d", int16_t>);
static_assert(Formats<u"%d", uint16_t>);  // promoted to int, as in a C call
static_assert(Formats<u"%u", uint32_t>);
// The l prefix means a 32-bit value here, and uint8_t is accepted because narrower unsigned types
// widen to it.
static_assert(Formats<u"%lu", uint8_t>);
static_assert(Formats<u"%08lX", uint32_t>);
static_assert(Formats<u"%08lX", HRESULT>);
static_assert(Formats<u"%04X", uint16_t>);
static_assert(Formats<u"%02x", uint8_t>);
static_assert(Formats<u"%s", const char16_t*>);
static_assert(Formats<u"%s", BSTR>);
static_assert(Formats<u"%s", char16_t[4]>);
static_assert(Formats<u"%c", char16_t>);
static_assert(Formats<u"100%%">);
static_assert(Formats<u"%s.%s.%ld", BSTR, const char16_t*, int32_t>);

// Wrong widths and kinds.
static_assert(!Formats<u"%d", int64_t>);
// long is refused even with the l prefix: on 64-bit Linux it has 64 bits, while %ld reads 32.
static_assert(!Formats<u"%ld", long>);
static_assert(!Formats<u"%lX", unsigned long>);
static_assert(!Formats<u"%u", size_t>);
static_assert(!Formats<u"%d", uint32_t>);
static_assert(!Formats<u"%u", int32_t>);
// int16_t promotes to int, which is signed, so the unsigned conversion refuses it just as it
// refuses int32_t.
static_assert(!Formats<u"%u", int16_t>);
static_assert(!Formats<u"%d", double>);
static_assert(!Formats<u"%d", bool>);
static_assert(!Formats<u"%d", char16_t>);
static_assert(!Formats<u"%c", char>);
static_assert(!Formats<u"%c", int32_t>);
static_assert(!Formats<u"%s", const char*>);
static_assert(!Formats<u"%s", const wchar_t*>);
static_assert(!Formats<u"%s", int32_t>);
static_assert(!Formats<u"%X", const char16_t*>);
// Wrong counts and malformed conversions.
static_assert(!Formats<u"%d">);
// The count must match exactly: a surplus argument is refused as firmly as a missing one.
static_assert(!Formats<u"%d", int32_t, int32_t>);
static_assert(!Formats<u"plain", int32_t>);
static_assert(!Formats<u"%q", int32_t>);
static_assert(!Formats<u"%ls", const char16_t*>);
// Zero padding is for numbers; a plain width such as %8s is accepted for text.
static_assert(!Formats<u"%05s", const char16_t*>);
static_assert(!Formats<u"%lc", char16_t>);
static_assert(!Formats<u"%2000d", int32_t>);
static_assert(!Formats<u"%", int32_t>);
static_assert(!Formats<u"%l">);

TEST(FormatW, ConvertsEachKind) {
  BSTR name = SysAllocString(u"Diagram");
  struct Case {
    std::u16string actual;
    std::u16string_view expected;
  };
  const Case cases[] = {
      {com::FormatW(u"%d", 42), u"42"},
      {com::FormatW(u"%d", -7), u"-7"},
      {com::FormatW(u"%ld", INT32_MIN), u"-2147483648"},
      {com::FormatW(u"%u", UINT32_MAX), u"4294967295"},
      {com::FormatW(u"%d", static_cast<uint16_t>(65535)), u"65535"},
      {com::FormatW(u"%x", 0xBEEFu), u"beef"},
      {com::FormatW(u"%X", -1), u"FFFFFFFF"},
      {com::FormatW(u"%X", static_cast<int16_t>(-1)), u"FFFFFFFF"},  // promoted first
      {com::FormatW(u"%08lX", E_INVALIDARG), u"80070057"},
      {com::FormatW(u"%08lX", 0xABu), u"000000AB"},
      {com::FormatW(u"%04X", static_cast<uint16_t>(0x2E)), u"002E"},
      {com::FormatW(u"%02X", static_cast<uint8_t>(0x5)), u"05"},
      {com::FormatW(u"%02X", static_cast<uint8_t>(0xFE)), u"FE"},
      {com::FormatW(u"%5d", 42), u"   42"},
      {com::FormatW(u"%05d", -42), u"-0042"},
      {com::FormatW(u"%3d", 12345), u"12345"},
      {com::FormatW(u"%c%c", u'o', u'\u00E9'), u"o\u00E9"},
      {com::FormatW(u"%s", name), u"Diagram"},
      {com::FormatW(u"[%8s]", u"abc"), u"[     abc]"},
      {com::FormatW(u"%s", static_cast<const char16_t*>(nullptr)), u""},
      {com::FormatW(u"100%%"), u"100%"},
      {com::FormatW(u"%s.%s.%ld", u"Orvo", name, 2), u"Orvo.Diagram.2"},
      {com::FormatW(u"SCH%d_FOLDER", 12), u"SCH12_FOLDER"},
      {com::FormatW(u"%d%c%d%c%d", 1, u'_', 2, u'_', 3), u"1_2_3"},
  };
  for (const Case& c : cases) {
    // The expected text names the failing row, turned to UTF-8 so that it prints readably.
    EXPECT_EQ(c.actual, c.expected) << com::Utf16ToUtf8(c.expected);
  }
  SysFreeString(name);
}

TEST(FormatW, WritesGuidsAsRegistryKeysDo) {
  // Each field has its own leading zeros, so a dropped width or pad would shorten the text: Data1
  // is 0x2E005 and must print as 0002E005.
  constexpr GUID g = "{0002E005-0000-0000-C000-000000000046}"_guid;
  const std::u16string text = com::FormatW(
      u"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3, g.Data4[0],
      g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  EXPECT_EQ(text, com::GuidToString(g));
}

TEST(Wsprintf, WritesTheTextAndAZeroAndAnswersItsLength) {
  char16_t buffer[64];
  // The filler makes the terminating zero visible as something the call wrote, not something that
  // was there before.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // The answer leaves out the zero: "ID = 5" has 6 characters.
  EXPECT_EQ(com::FormatInto(buffer, u"%s = %d", u"ID", 5), 6);
  EXPECT_EQ(std::u16string(buffer), u"ID = 5");
  EXPECT_EQ(com::FormatInto(buffer, u""), 0);
  EXPECT_EQ(buffer[0], u'\0');
  // A null buffer gives -1, which cannot be confused with the 0 of an empty text.
  EXPECT_EQ(com::FormatInto(nullptr, u"%d", 1), -1);
}

// The C entry reads its arguments as the C promotions pass them and writes what
// the checked form writes.
TEST(Wsprintf, CEntryWritesWhatTheCheckedFormWrites) {
  char16_t checked[64];
  char16_t plain[64];
  EXPECT_EQ(wsprintfW(plain, u"%s = %d", u"ID", -5),
            com::FormatInto(checked, u"%s = %d", u"ID", -5));
  EXPECT_EQ(std::u16string(plain), std::u16string(checked));
  // The 25 is made up of 10 for the braced hex number, 1 for z, 1 for the percent sign, 10 for the
  // decimal number, 1 for the space and 2 for ff.
  EXPECT_EQ(wsprintfW(plain, u"{%08lX}%c%%%u %x", 0xABCu, u'z', 4000000000u, 255u), 25);
  EXPECT_EQ(std::u16string(plain), u"{00000ABC}z%4000000000 ff");
  // The format goes wrong only after a valid %5s, yet the buffer ends up as empty text: a failure
  // leaves no half-written result.
  EXPECT_EQ(wsprintfW(plain, u"%5s|%-3d", u"ab", 1), -1);  // '-' is no flag here
  EXPECT_EQ(plain[0], u'\0');
  EXPECT_EQ(wsprintfW(plain, nullptr), -1);
  EXPECT_EQ(wsprintfW(nullptr, u"%d", 1), -1);
}

TEST(Wsprintf, StopsAt1024Characters) {
  const std::u16string longText(2000, u'x');
  // The buffer must exceed 1025 characters, the limit plus the zero, so that the untouched filler
  // behind them can be checked.
  std::u16string buffer(1100, u'#');
  EXPECT_EQ(com::FormatInto(buffer.data(), u"%s", longText.c_str()), 1024);
  EXPECT_EQ(wsprintfW(buffer.data(), u"%s", longText.c_str()), 1024);
  EXPECT_EQ(buffer.substr(0, 1024), std::u16string(1024, u'x'));
  EXPECT_EQ(buffer[1024], u'\0');
  EXPECT_EQ(buffer[1025], u'#');  // nothing written beyond the zero

  EXPECT_EQ(com::FormatW(u"%s", longText.c_str()).size(), 2000u);  // no limit
}

}  // namespace
