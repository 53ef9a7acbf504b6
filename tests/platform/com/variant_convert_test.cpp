/*
 * Runs VariantChangeType and VariantChangeTypeEx over many pairs of source and target type and
 * checks the value, text or error that comes back. Most tests are tables: a Check overload builds
 * the source of a row and hands it to Convert, which turns the outcome into a single string,
 * either the described result or a word for the failure. Successes and refusals can therefore
 * share one expected column. Tests that need more than that string, such as bitwise round trips,
 * in-place conversion, reference counts and locales, call the API themselves and look at the
 * resulting variant.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

#include "com/variant.h"
#include "variant_test_support.h"

namespace {

using namespace com::testing;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Failures that the tables expect get a word of their own. Another code goes through HexCode, so
// an unexpected failure shows its number in the mismatch message and can't pass for a known one.
std::string Code(HRESULT hr) {
  switch (hr) {
    case DISP_E_OVERFLOW:
      return "overflow";
    case DISP_E_TYPEMISMATCH:
      return "mismatch";
    case DISP_E_BADVARTYPE:
      return "bad type";
    case E_NOINTERFACE:
      return "no interface";
    case E_INVALIDARG:
      return "invalid";
    default:
      return HexCode(hr);
  }
}

// The converted value, or the failure; a failed conversion must leave its
// destination as it was.
std::string Convert(const VARIANT& source, VARTYPE type) {
  // A recognisable starting value: if a failing conversion clears or overwrites the destination,
  // it no longer describes as I4 12345.
  Var dest = I4(12345);
  const HRESULT hr = VariantChangeType(dest.Ptr(), &source, 0, type);
  // The described string carries the type tag as well as the value, so a right number in a wrong
  // type still fails the row.
  if (SUCCEEDED(hr)) return Describe(*dest);
  // This has to be EXPECT: the ASSERT macros return without a value, which doesn't compile in a
  // function that returns a string.
  EXPECT_EQ(Describe(*dest), "I4 12345") << "destination changed by a failed conversion";
  return Code(hr);
}

std::string ConvertText(std::u16string_view text, VARTYPE type) {
  // The temporary made by Text lives until the whole return expression is done, so the variant is
  // still valid while Convert reads it.
  return Convert(*Text(text), type);
}

// A row whose source is text. The expected string is what Convert returns: a tag and value such as
// "I4 12", or one of the words from Code such as "overflow".
struct TextCase {
  std::u16string_view text;
  VARTYPE type;
  const char* expected;
};

// A failed row doesn't end the loop, so one run reports all bad rows of a table. The message gives
// the text and the numeric type because these rows have no name.
void Check(const TextCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const TextCase& c = cases[i];
    EXPECT_EQ(ConvertText(c.text, c.type), c.expected)
        << '"' << com::Utf16ToUtf8(c.text) << "\" to vt " << c.type;
  }
}

// The accepted form is an optional sign, digits with an optional point, and an optional exponent,
// with blanks or tabs around it. Digits may be absent on one side of the point, as in ".5" and
// "5.", but not on both.
TEST(TextToNumber, ReadsTheOneNumberForm) {
  // CY results are counts of ten-thousandths: 1.23456 is 12345.6 of them and becomes 12346, while
  // 0.00005 is half a unit and goes to the even 0, and 0.00015 is 1.5 units and goes to 2. DECIMAL
  // keeps as many digits as fit in its 96-bit integer and a scale of at most 28. The 30 digits of
  // 123456789012345678901.123456789 are one too many, so the last is rounded away and the scale
  // drops from 9 to 8. A result too small for the target, like 1e-400 as R8, becomes zero and
  // isn't an error.
  const TextCase cases[] = {
      {u"12", VT_I4, "I4 12"},
      {u" \t12 ", VT_I4, "I4 12"},
      {u"+7", VT_I2, "I2 7"},
      {u"-0", VT_I4, "I4 0"},
      {u"1e3", VT_I4, "I4 1000"},
      {u"1.5E+2", VT_I2, "I2 150"},
      {u"25e-1", VT_I8, "I8 2"},
      {u".5", VT_R8, "R8 0.5"},
      {u"5.", VT_R8, "R8 5"},
      {u"0.1", VT_R8, "R8 0.1"},
      {u"-3.25e-1", VT_R8, "R8 -0.325"},
      {u"000123.4500", VT_R8, "R8 123.45"},
      {u"0.1", VT_R4, "R4 0.1"},
      {u"1e-400", VT_R8, "R8 0"},
      {u"1.7976931348623157e308", VT_R8, "R8 1.7976931348623157e+308"},
      {u"127", VT_I1, "I1 127"},
      {u"-128", VT_I1, "I1 -128"},
      {u"255", VT_UI1, "UI1 255"},
      {u"-0.4", VT_UI1, "UI1 0"},
      {u"65535", VT_UI2, "UI2 65535"},
      {u"4294967295", VT_UI4, "UI4 4294967295"},
      {u"-2147483648", VT_I4, "I4 -2147483648"},
      {u"9223372036854775807", VT_I8, "I8 9223372036854775807"},
      {u"-9223372036854775808", VT_I8, "I8 -9223372036854775808"},
      {u"18446744073709551615", VT_UI8, "UI8 18446744073709551615"},
      {u"922337203685477.5807", VT_CY, "CY 9223372036854775807"},
      {u"1.23456", VT_CY, "CY 12346"},
      {u"0.00005", VT_CY, "CY 0"},
      {u"0.00015", VT_CY, "CY 2"},
      {u"-12.5", VT_DECIMAL, "DEC -125e-1"},
      {u"79228162514264337593543950335", VT_DECIMAL, "DEC 79228162514264337593543950335e-0"},
      {u"1.00000000000000000000000000005", VT_DECIMAL, "DEC 10000000000000000000000000000e-28"},
      {u"123456789012345678901.123456789", VT_DECIMAL, "DEC 12345678901234567890112345679e-8"},
      {u"1e-40", VT_DECIMAL, "DEC 0e-28"},
      {u"12", VT_INT, "INT 12"},
      {u"12", VT_UINT, "UINT 12"},
  };
  Check(cases, std::size(cases));
}

TEST(TextToNumber, RoundsHalfToEven) {
  const TextCase cases[] = {
      {u"12.5", VT_I4, "I4 12"}, {u"13.5", VT_I4, "I4 14"},     {u"-2.5", VT_I4, "I4 -2"},
      {u"-3.5", VT_I4, "I4 -4"}, {u"2.5000001", VT_I4, "I4 3"}, {u"2.4999999", VT_I4, "I4 2"},
      {u"0.5", VT_UI1, "UI1 0"}, {u"1.5", VT_UI1, "UI1 2"},     {u"0.05", VT_I4, "I4 0"},
  };
  Check(cases, std::size(cases));
}

// The range applies to the rounded value. 255.5 is a tie whose even neighbour is 256, so it
// overflows UI1, and 2147483647.5 overflows I4 in the same way. By the same rule "-0.4" is
// accepted as UI1 in the first table, because it rounds to 0, while "-1" is refused here.
TEST(TextToNumber, RefusesValuesOutOfRange) {
  // Several rows sit exactly one step past a limit: 922337203685477.5808 is 2^63 ten-thousandths,
  // and the DECIMAL row is 2^96. The exponent 999999999999 doesn't fit in 32 bits, so it must be
  // caught as too large and must not wrap round to a small one.
  const TextCase cases[] = {
      {u"128", VT_I1, "overflow"},
      {u"-129", VT_I1, "overflow"},
      {u"256", VT_UI1, "overflow"},
      {u"255.5", VT_UI1, "overflow"},
      {u"-1", VT_UI1, "overflow"},
      {u"-1", VT_UI8, "overflow"},
      {u"32768", VT_I2, "overflow"},
      {u"4294967296", VT_UI4, "overflow"},
      {u"2147483647.5", VT_I4, "overflow"},
      {u"9223372036854775808", VT_I8, "overflow"},
      {u"18446744073709551616", VT_UI8, "overflow"},
      {u"1e30", VT_I8, "overflow"},
      {u"1e999999999999", VT_I4, "overflow"},
      {u"1e400", VT_R8, "overflow"},
      {u"-1e400", VT_R8, "overflow"},
      {u"3.5e38", VT_R4, "overflow"},
      {u"922337203685477.5808", VT_CY, "overflow"},
      {u"79228162514264337593543950336", VT_DECIMAL, "overflow"},
  };
  Check(cases, std::size(cases));
}

TEST(TextToNumber, RefusesEveryOtherText) {
  // Near misses of the accepted form: separators, hex, half an exponent, doubled signs, a point
  // without digits. Line breaks aren't trimmed although blanks and tabs are. The two escapes are
  // digits in Unicode but not ASCII digits, and only ASCII digits count. "True" is refused here
  // although VT_BOOL reads it.
  const char16_t* texts[] = {u"",    u"  ",  u"1,5", u"12abc",  u"abc",    u"0x10", u"1e",   u"1e+",
                             u"e5",  u"--1", u"+-1", u"1.2.3",  u".",      u"-.",   u"inf",  u"nan",
                             u"1 2", u"\n1", u"1\n", u"\u0661", u"\uFF11", u"True", u"1 e5", u"$5"};
  // Integer, floating-point and decimal targets all take part, so a target that read text by
  // looser rules of its own would show up.
  const VARTYPE types[] = {VT_I4, VT_R8, VT_R4, VT_CY, VT_DECIMAL, VT_UI1};
  for (const char16_t* text : texts) {
    for (VARTYPE type : types) {
      EXPECT_EQ(ConvertText(text, type), "mismatch") << '"' << com::Utf16ToUtf8(text) << '"';
    }
  }
}

// A row whose source is a variant. The source is a plain function pointer, which a lambda without
// captures converts to, so the table stays constant and the Var is built only when its row runs.
struct ValueCase {
  const char* name;
  Var (*source)();
  VARTYPE type;
  const char* expected;
};

// The name goes into the message because a function pointer can't tell which value the row stands
// for.
void Check(const ValueCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ValueCase& c = cases[i];
    Var source = c.source();
    EXPECT_EQ(Convert(*source, c.type), c.expected) << c.name << " to vt " << c.type;
  }
}

// The text is the shortest that gives the same number again in its own type. The R4 value 0.1 is
// therefore written as 0.1, although it equals 0.10000000149011612 when widened to R8.
TEST(NumberToText, GivesTheShortestTextThatReadsBack) {
  // Magnitude decides between plain digits and an exponent: 1e20 is written out but 1e21 isn't,
  // and 0.000001 is plain but 1.5e-7 isn't. Cy takes ten-thousandths, so Cy(125000) is 12.5, and
  // Dec takes sign, digits and scale, so Dec(false, 120, 2) is 1.20 and loses its trailing zero.
  // Zero is written without a sign, even from -0.0 or a negative DECIMAL zero.
  const ValueCase cases[] = {
      {"I4 12", [] { return I4(12); }, VT_BSTR, "BSTR 12"},
      {"I1 -128", [] { return I1(-128); }, VT_BSTR, "BSTR -128"},
      {"UI8 max", [] { return UI8(~0ull); }, VT_BSTR, "BSTR 18446744073709551615"},
      {"I8 min", [] { return I8(std::numeric_limits<int64_t>::min()); }, VT_BSTR,
       "BSTR -9223372036854775808"},
      {"R8 12", [] { return R8(12); }, VT_BSTR, "BSTR 12"},
      {"R8 0.1", [] { return R8(0.1); }, VT_BSTR, "BSTR 0.1"},
      {"R8 -2.5", [] { return R8(-2.5); }, VT_BSTR, "BSTR -2.5"},
      {"R8 1/3", [] { return R8(1.0 / 3); }, VT_BSTR, "BSTR 0.3333333333333333"},
      {"R8 1e20", [] { return R8(1e20); }, VT_BSTR, "BSTR 100000000000000000000"},
      {"R8 1.2345e20", [] { return R8(1.2345e20); }, VT_BSTR, "BSTR 123450000000000000000"},
      {"R8 1e21", [] { return R8(1e21); }, VT_BSTR, "BSTR 1e+21"},
      {"R8 -1.5e300", [] { return R8(-1.5e300); }, VT_BSTR, "BSTR -1.5e+300"},
      {"R8 0.000001", [] { return R8(0.000001); }, VT_BSTR, "BSTR 0.000001"},
      {"R8 1.5e-7", [] { return R8(1.5e-7); }, VT_BSTR, "BSTR 1.5e-7"},
      {"R8 5e-324", [] { return R8(5e-324); }, VT_BSTR, "BSTR 5e-324"},
      {"R8 -0", [] { return R8(-0.0); }, VT_BSTR, "BSTR 0"},
      {"R8 inf", [] { return R8(kInfinity); }, VT_BSTR, "BSTR inf"},
      {"R8 -inf", [] { return R8(-kInfinity); }, VT_BSTR, "BSTR -inf"},
      {"R8 nan", [] { return R8(kNaN); }, VT_BSTR, "BSTR nan"},
      {"R4 0.1", [] { return R4(0.1f); }, VT_BSTR, "BSTR 0.1"},
      {"R4 16777216", [] { return R4(16777216.0f); }, VT_BSTR, "BSTR 16777216"},
      {"R4 3.4028235e38", [] { return R4(FLT_MAX); }, VT_BSTR, "BSTR 3.4028235e+38"},
      {"CY 12.5", [] { return Cy(125000); }, VT_BSTR, "BSTR 12.5"},
      {"CY -0.0001", [] { return Cy(-1); }, VT_BSTR, "BSTR -0.0001"},
      {"CY 3", [] { return Cy(30000); }, VT_BSTR, "BSTR 3"},
      {"DEC 1.20", [] { return Dec(false, 120, 2); }, VT_BSTR, "BSTR 1.2"},
      {"DEC -0.000000001", [] { return Dec(true, 1, 9); }, VT_BSTR, "BSTR -1e-9"},
      {"DEC 0", [] { return Dec(true, 0, 5); }, VT_BSTR, "BSTR 0"},
  };
  Check(cases, std::size(cases));
}

TEST(NumberToText, DoublesReadBackBitForBit) {
  // The extremes and values that are awkward to print. 9007199254740993 is 2^53+1, which no double
  // can hold, so the literal itself is already 9007199254740992 and the test is about that value.
  const double values[] = {0.1,    1.0 / 3, 2.0 / 3, 123456.789,    1e22,      1e23,
                           5e-324, DBL_MIN, DBL_MAX, -1e-300,       0.3,       9007199254740993.0,
                           4.35,   1e-7,    123e-20, 6.02214076e23, 299792458, 1e21};
  for (double value : values) {
    Var text;
    Var source = R8(value);
    // ASSERT rather than EXPECT: after a failed conversion the union wouldn't hold the member that
    // is read next.
    ASSERT_EQ(VariantChangeType(text.Ptr(), source.Ptr(), 0, VT_BSTR), S_OK);
    Var back;
    ASSERT_EQ(VariantChangeType(back.Ptr(), text.Ptr(), 0, VT_R8), S_OK) << Describe(*text);
    // Comparing bits asks for more than ==, which would let a zero of the wrong sign pass.
    EXPECT_EQ(std::bit_cast<uint64_t>(back->dblVal), std::bit_cast<uint64_t>(value))
        << Describe(*text);
  }
  // Floats go back through VT_R4, since their text is only as long as that type needs. 16777217 is
  // 2^24+1 and is already rounded to 16777216 in the literal.
  const float floats[] = {0.1f, 1.0f / 3, FLT_MIN, FLT_MAX, 1e-45f, 16777217.0f};
  for (float value : floats) {
    Var text;
    Var source = R4(value);
    ASSERT_EQ(VariantChangeType(text.Ptr(), source.Ptr(), 0, VT_BSTR), S_OK);
    Var back;
    ASSERT_EQ(VariantChangeType(back.Ptr(), text.Ptr(), 0, VT_R4), S_OK) << Describe(*text);
    EXPECT_EQ(back->fltVal, value) << Describe(*text);
  }
}

// Rounding again comes before the range check, so the two ends of I4 differ: 2147483647.5 goes to
// the even 2147483648 and overflows, while -2147483648.5 goes to the even -2147483648 and fits.
// 0.49999999999999994 is the largest double below one half; adding 0.5 and cutting off the
// fraction would wrongly give 1.
TEST(NumberToNumber, RoundsHalfToEvenAndChecksRange) {
  // An R4 widens to R8 with its exact value, 0.10000000149011612, but reaches DECIMAL through its
  // short decimal form, giving 1e-1. Loss of precision is no error, as 2^53+1 to R8 shows; loss of
  // range is. Infinity passes from R8 to R4, while the finite 1e300 overflows. A DECIMAL with a
  // scale above 28 is refused as invalid even when the target is DECIMAL too, so a same-type
  // conversion still checks its source.
  const ValueCase cases[] = {
      {"R8 2.5", [] { return R8(2.5); }, VT_I4, "I4 2"},
      {"R8 3.5", [] { return R8(3.5); }, VT_I4, "I4 4"},
      {"R8 -2.5", [] { return R8(-2.5); }, VT_I4, "I4 -2"},
      {"R8 -3.5", [] { return R8(-3.5); }, VT_I2, "I2 -4"},
      {"R8 2.4999999", [] { return R8(2.4999999); }, VT_I4, "I4 2"},
      {"R8 0.49999999999999994", [] { return R8(0.49999999999999994); }, VT_I4, "I4 0"},
      {"R8 2147483647.4", [] { return R8(2147483647.4); }, VT_I4, "I4 2147483647"},
      {"R8 2147483647.5", [] { return R8(2147483647.5); }, VT_I4, "overflow"},
      {"R8 -2147483648.5", [] { return R8(-2147483648.5); }, VT_I4, "I4 -2147483648"},
      {"R8 -2147483649", [] { return R8(-2147483649.0); }, VT_I4, "overflow"},
      {"R8 2^62", [] { return R8(4611686018427387904.0); }, VT_I8, "I8 4611686018427387904"},
      {"R8 2^63", [] { return R8(9223372036854775808.0); }, VT_I8, "overflow"},
      {"R8 1e19", [] { return R8(1e19); }, VT_UI8, "UI8 10000000000000000000"},
      {"R8 2^64", [] { return R8(18446744073709551616.0); }, VT_UI8, "overflow"},
      {"R8 nan", [] { return R8(kNaN); }, VT_I4, "overflow"},
      {"R8 inf", [] { return R8(kInfinity); }, VT_I8, "overflow"},
      {"R8 255.5", [] { return R8(255.5); }, VT_UI1, "overflow"},
      {"R4 1.5", [] { return R4(1.5f); }, VT_UI1, "UI1 2"},
      {"DATE 2.5", [] { return Date(2.5); }, VT_I4, "I4 2"},
      {"I4 300", [] { return I4(300); }, VT_UI1, "overflow"},
      {"I4 -1", [] { return I4(-1); }, VT_UI4, "overflow"},
      {"I4 -1", [] { return I4(-1); }, VT_I1, "I1 -1"},
      {"UI4 max", [] { return UI4(4294967295u); }, VT_I4, "overflow"},
      {"UI4 max", [] { return UI4(4294967295u); }, VT_I8, "I8 4294967295"},
      {"I8 2^53+1", [] { return I8((int64_t{1} << 53) + 1); }, VT_R8, "R8 9007199254740992"},
      {"R8 1e300", [] { return R8(1e300); }, VT_R4, "overflow"},
      {"R8 inf", [] { return R8(kInfinity); }, VT_R4, "R4 inf"},
      {"R4 0.1", [] { return R4(0.1f); }, VT_R8, "R8 0.10000000149011612"},
      {"R8 0.1", [] { return R8(0.1); }, VT_CY, "CY 1000"},
      {"R4 0.1", [] { return R4(0.1f); }, VT_CY, "CY 1000"},
      {"R4 0.1", [] { return R4(0.1f); }, VT_DECIMAL, "DEC 1e-1"},
      {"R4 -2.675", [] { return R4(-2.675f); }, VT_CY, "CY -26750"},
      {"R4 1e-5", [] { return R4(1e-5f); }, VT_DECIMAL, "DEC 1e-5"},
      {"R4 16777216", [] { return R4(16777216.0f); }, VT_DECIMAL, "DEC 16777216e-0"},
      {"R4 3.4e38", [] { return R4(3.4e38f); }, VT_DECIMAL, "overflow"},
      {"DEC scale 29", [] { return Dec(false, 1, 29); }, VT_DECIMAL, "invalid"},
      {"DEC scale 28", [] { return Dec(false, 1, 28); }, VT_DECIMAL, "DEC 1e-28"},
      {"R8 0.1", [] { return R8(0.1); }, VT_DECIMAL, "DEC 1e-1"},
      {"R8 -1.23456789", [] { return R8(-1.23456789); }, VT_CY, "CY -12346"},
      {"R8 1e300", [] { return R8(1e300); }, VT_CY, "overflow"},
      {"R8 1e30", [] { return R8(1e30); }, VT_DECIMAL, "overflow"},
      {"R8 nan", [] { return R8(kNaN); }, VT_DECIMAL, "overflow"},
      {"CY 1.5", [] { return Cy(15000); }, VT_I4, "I4 2"},
      {"CY 2.5", [] { return Cy(25000); }, VT_I4, "I4 2"},
      {"CY -0.5", [] { return Cy(-5000); }, VT_I4, "I4 0"},
      {"CY 1.2345", [] { return Cy(12345); }, VT_R8, "R8 1.2345"},
      {"CY 1.2345", [] { return Cy(12345); }, VT_DECIMAL, "DEC 12345e-4"},
      {"DEC 2.5", [] { return Dec(false, 25, 1); }, VT_I2, "I2 2"},
      {"DEC 0.12345", [] { return Dec(false, 12345, 5); }, VT_CY, "CY 1234"},
      {"DEC 2^64-1", [] { return Dec(false, ~0ull, 0); }, VT_I8, "overflow"},
      {"DEC 0.3", [] { return Dec(false, 3, 1); }, VT_R8, "R8 0.3"},
      {"DEC -7", [] { return Dec(true, 7, 0); }, VT_R4, "R4 -7"},
  };
  Check(cases, std::size(cases));
}

// True counts as -1. For unsigned targets it becomes all bits set, UI1 255 for example, whereas
// the number I4 -1 overflows UI4. A conversion that sent BOOL down the ordinary integer path would
// break these rows.
TEST(BoolConversion, IsMinusOneOrZeroAndAllBitsUnsigned) {
  // In the other direction whatever isn't zero is true, including NaN and the smallest CY unit,
  // and -0.0 is false.
  const ValueCase cases[] = {
      {"true", [] { return Bool(true); }, VT_I4, "I4 -1"},
      {"true", [] { return Bool(true); }, VT_I1, "I1 -1"},
      {"true", [] { return Bool(true); }, VT_UI1, "UI1 255"},
      {"true", [] { return Bool(true); }, VT_UI2, "UI2 65535"},
      {"true", [] { return Bool(true); }, VT_UI4, "UI4 4294967295"},
      {"true", [] { return Bool(true); }, VT_UI8, "UI8 18446744073709551615"},
      {"true", [] { return Bool(true); }, VT_R8, "R8 -1"},
      {"true", [] { return Bool(true); }, VT_CY, "CY -10000"},
      {"true", [] { return Bool(true); }, VT_DECIMAL, "DEC -1e-0"},
      {"false", [] { return Bool(false); }, VT_UI2, "UI2 0"},
      {"true", [] { return Bool(true); }, VT_BSTR, "BSTR True"},
      {"false", [] { return Bool(false); }, VT_BSTR, "BSTR False"},
      {"I4 5", [] { return I4(5); }, VT_BOOL, "BOOL -1"},
      {"I4 0", [] { return I4(0); }, VT_BOOL, "BOOL 0"},
      {"R8 -0", [] { return R8(-0.0); }, VT_BOOL, "BOOL 0"},
      {"R8 nan", [] { return R8(kNaN); }, VT_BOOL, "BOOL -1"},
      {"DEC 0", [] { return Dec(false, 0, 3); }, VT_BOOL, "BOOL 0"},
      {"CY 0.0001", [] { return Cy(1); }, VT_BOOL, "BOOL -1"},
  };
  Check(cases, std::size(cases));
  // Text is taken as the word True or False in either case, or else as a number compared with
  // zero. "1e-9" is true, so it must not be rounded to an integer first. Empty text is a mismatch,
  // not false.
  const TextCase texts[] = {
      {u"True", VT_BOOL, "BOOL -1"},    {u"true", VT_BOOL, "BOOL -1"},
      {u"TRUE", VT_BOOL, "BOOL -1"},    {u" false\t", VT_BOOL, "BOOL 0"},
      {u"FaLsE", VT_BOOL, "BOOL 0"},    {u"-1", VT_BOOL, "BOOL -1"},
      {u"0", VT_BOOL, "BOOL 0"},        {u"2", VT_BOOL, "BOOL -1"},
      {u"0.0e5", VT_BOOL, "BOOL 0"},    {u"1e-9", VT_BOOL, "BOOL -1"},
      {u"yes", VT_BOOL, "mismatch"},    {u"", VT_BOOL, "mismatch"},
      {u"#TRUE#", VT_BOOL, "mismatch"}, {u"Truex", VT_BOOL, "mismatch"},
      {u"T rue", VT_BOOL, "mismatch"},
  };
  Check(texts, std::size(texts));
}

// A DATE counts days from 1899-12-30, and its fraction is the time of day without regard to sign.
// -1.25 is therefore day -1 plus a quarter day, 1899-12-29 06:00:00, and not 18:00 on the day
// before.
TEST(DateConversion, WritesOneFormThatReadsBack) {
  // Times are rounded to whole seconds, and midnight is left out of the text. 36526.99999999 is
  // under a millisecond short of midnight, so it moves to the next day, but 2958465.9999999 would
  // move past the year 9999 and overflows. The lower limit is a day, not a number: -657434.5 is
  // noon of the first day and valid, and -657435 is the day before it.
  const ValueCase cases[] = {
      {"DATE 0", [] { return Date(0); }, VT_BSTR, "BSTR 1899-12-30"},
      {"DATE 1.5", [] { return Date(1.5); }, VT_BSTR, "BSTR 1899-12-31 12:00:00"},
      {"DATE -1.25", [] { return Date(-1.25); }, VT_BSTR, "BSTR 1899-12-29 06:00:00"},
      {"DATE 0.25", [] { return Date(0.25); }, VT_BSTR, "BSTR 1899-12-30 06:00:00"},
      {"DATE -0.25", [] { return Date(-0.25); }, VT_BSTR, "overflow"},  // the twin of 0.25
      {"DATE -0.999", [] { return Date(-0.999); }, VT_BSTR, "overflow"},
      {"DATE -0", [] { return Date(-0.0); }, VT_BSTR, "BSTR 1899-12-30"},
      {"DATE -1", [] { return Date(-1); }, VT_BSTR, "BSTR 1899-12-29"},
      {"DATE -1.999988", [] { return Date(-1.999988); }, VT_BSTR, "BSTR 1899-12-29 23:59:59"},
      {"DATE 36526", [] { return Date(36526); }, VT_BSTR, "BSTR 2000-01-01"},
      {"DATE 36585.75", [] { return Date(36585.75); }, VT_BSTR, "BSTR 2000-02-29 18:00:00"},
      {"DATE 36526.99999999", [] { return Date(36526.99999999); }, VT_BSTR, "BSTR 2000-01-02"},
      {"DATE 2", [] { return Date(2); }, VT_BSTR, "BSTR 1900-01-01"},
      {"DATE 61", [] { return Date(61); }, VT_BSTR, "BSTR 1900-03-01"},
      {"DATE min", [] { return Date(-657434); }, VT_BSTR, "BSTR 0100-01-01"},
      {"DATE first noon", [] { return Date(-657434.5); }, VT_BSTR, "BSTR 0100-01-01 12:00:00"},
      {"R8 -657434.99", [] { return R8(-657434.99); }, VT_DATE, "DATE -657434.99"},
      {"DATE last second", [] { return Date(2958465.99998); }, VT_BSTR, "BSTR 9999-12-31 23:59:58"},
      {"DATE limit", [] { return Date(2958466); }, VT_BSTR, "overflow"},
      {"DATE before min", [] { return Date(-657435); }, VT_BSTR, "overflow"},
      {"DATE rounding past 9999", [] { return Date(2958465.9999999); }, VT_BSTR, "overflow"},
      {"DATE nan", [] { return Date(kNaN); }, VT_BSTR, "overflow"},
      {"I4 1", [] { return I4(1); }, VT_DATE, "DATE 1"},
      {"R8 3e6", [] { return R8(3e6); }, VT_DATE, "overflow"},
      {"R8 -7e5", [] { return R8(-7e5); }, VT_DATE, "overflow"},
      {"R8 nan", [] { return R8(kNaN); }, VT_DATE, "overflow"},
      {"BOOL true", [] { return Bool(true); }, VT_DATE, "DATE -1"},
  };
  Check(cases, std::size(cases));
  // Each field has a fixed width, with one blank before a time that must include seconds. A date
  // that doesn't exist, such as 2001-02-29, is a mismatch, while 0099-12-31 exists but lies before
  // the first day and is an overflow. Dates and numbers don't stand in for each other as text:
  // "36526" is no date, and "2000-01-01" is no I4.
  const TextCase texts[] = {
      {u"2000-01-01", VT_DATE, "DATE 36526"},
      {u"2000-01-01 12:00:00", VT_DATE, "DATE 36526.5"},
      {u"2000-01-01 00:00:00", VT_DATE, "DATE 36526"},
      {u"1899-12-29 06:00:00", VT_DATE, "DATE -1.25"},
      {u"  2000-02-29 ", VT_DATE, "DATE 36585"},
      {u"0100-01-01", VT_DATE, "DATE -657434"},
      {u"0099-12-31", VT_DATE, "overflow"},
      {u"2001-02-29", VT_DATE, "mismatch"},
      {u"2000-13-01", VT_DATE, "mismatch"},
      {u"2000-00-10", VT_DATE, "mismatch"},
      {u"2000-1-01", VT_DATE, "mismatch"},
      {u"2000-01-01T00:00:00", VT_DATE, "mismatch"},
      {u"2000-01-01 24:00:00", VT_DATE, "mismatch"},
      {u"2000-01-01 12:60:00", VT_DATE, "mismatch"},
      {u"2000-01-01 12:00", VT_DATE, "mismatch"},
      {u"2000-01-01  12:00:00", VT_DATE, "mismatch"},
      {u"36526", VT_DATE, "mismatch"},
      {u"", VT_DATE, "mismatch"},
      {u"2000-01-01", VT_I4, "mismatch"},
  };
  Check(texts, std::size(texts));
}

// Every DATE that has a text reads back from it as itself; one between -1 and 0,
// which would come back as its positive twin, has none.
TEST(DateConversion, DatesReadBackFromTheirText) {
  // The fractions are quarters and halves, which a double holds exactly and which are whole
  // seconds, so the result can be compared without a tolerance.
  const double dates[] = {0, 0.25, 0.75, -1, -1.25, -1.75, -2.5, -657434.5, 36526.75, 2958465.5};
  for (double date : dates) {
    // Names the date in each failure within the loop body, including the one that Convert reports
    // itself.
    SCOPED_TRACE(date);
    Var text;
    Var source = Date(date);
    ASSERT_EQ(VariantChangeType(text.Ptr(), source.Ptr(), 0, VT_BSTR), S_OK);
    EXPECT_EQ(Convert(*text, VT_DATE), Describe(*source));
  }
}

TEST(DateConversion, TextsReadBackToThemselves) {
  // Times such as 23:59:59 aren't exact fractions of a day in binary, so these come back unchanged
  // only because writing rounds to the nearest second. Cutting off instead could lose a second.
  // The texts before 1899-12-30 with a time also cover the fraction of negative dates.
  const char16_t* texts[] = {u"1899-12-30",          u"1899-12-29 06:00:00",
                             u"1600-02-29 23:59:59", u"2023-03-15 08:30:01",
                             u"9999-12-31 23:59:59", u"0100-01-01 00:00:01"};
  for (const char16_t* text : texts) {
    Var date;
    Var source = Text(text);
    ASSERT_EQ(VariantChangeType(date.Ptr(), source.Ptr(), 0, VT_DATE), S_OK);
    EXPECT_EQ(Convert(*date, VT_BSTR), "BSTR " + com::Utf16ToUtf8(text));
  }
}

// EMPTY converts to the zero of a value type, and to an empty string for BSTR. NULL and ERROR
// convert only to themselves, and as targets EMPTY and NULL don't take other values, so no
// conversion quietly discards one.
TEST(EmptyNullAndErrors, FollowTheFixedRules) {
  const ValueCase cases[] = {
      {"EMPTY", [] { return Empty(); }, VT_I4, "I4 0"},
      {"EMPTY", [] { return Empty(); }, VT_R8, "R8 0"},
      {"EMPTY", [] { return Empty(); }, VT_BSTR, "BSTR "},
      {"EMPTY", [] { return Empty(); }, VT_BOOL, "BOOL 0"},
      {"EMPTY", [] { return Empty(); }, VT_DATE, "DATE 0"},
      {"EMPTY", [] { return Empty(); }, VT_CY, "CY 0"},
      {"EMPTY", [] { return Empty(); }, VT_DECIMAL, "DEC 0e-0"},
      {"EMPTY", [] { return Empty(); }, VT_EMPTY, "EMPTY"},
      {"EMPTY", [] { return Empty(); }, VT_NULL, "mismatch"},
      {"EMPTY", [] { return Empty(); }, VT_UNKNOWN, "mismatch"},
      {"NULL", [] { return Null(); }, VT_NULL, "NULL"},
      {"NULL", [] { return Null(); }, VT_I4, "mismatch"},
      {"NULL", [] { return Null(); }, VT_BSTR, "mismatch"},
      {"NULL", [] { return Null(); }, VT_EMPTY, "mismatch"},
      {"NULL", [] { return Null(); }, VT_BOOL, "mismatch"},
      {"I4 1", [] { return I4(1); }, VT_NULL, "mismatch"},
      {"I4 1", [] { return I4(1); }, VT_EMPTY, "mismatch"},
      {"ERROR", [] { return Error(DISP_E_PARAMNOTFOUND); }, VT_I4, "mismatch"},
      {"ERROR", [] { return Error(DISP_E_PARAMNOTFOUND); }, VT_BSTR, "mismatch"},
      {"ERROR", [] { return Error(5); }, VT_ERROR, "ERROR 5"},
      {"I4 1", [] { return I4(1); }, VT_ERROR, "mismatch"},
      {"I4 1", [] { return I4(1); }, VT_UNKNOWN, "mismatch"},
      {"BSTR", [] { return Text(u"x"); }, VT_DISPATCH, "mismatch"},
  };
  Check(cases, std::size(cases));
}

TEST(TargetTypes, RefuseWhatIsNoValueType) {
  // None of these can be the type of a converted value: a bare VT_VARIANT, references, an array
  // without an element type, and numbers that name no type. They must give "bad type" and not
  // "mismatch", which is for a valid type that the source can't become.
  const VARTYPE bad[] = {VT_VARIANT,          VT_I4 | VT_BYREF,           0x7F, 15, 0x1000,
                         VT_EMPTY | VT_ARRAY, VT_I4 | VT_ARRAY | VT_BYREF};
  for (VARTYPE type : bad)
    EXPECT_EQ(Convert(*I4(1), type), "bad type") << type;
  // The target is valid this time, so the refusal can only come from the source. A plain VARIANT
  // is enough because it owns nothing.
  VARIANT badSource;
  VariantInit(&badSource);
  badSource.vt = 0x7F;
  EXPECT_EQ(Convert(badSource, VT_I4), "bad type");
}

// Provides one object that answers for IDispatch and one that doesn't. gtest builds a new fixture
// for each test, so the counts of calls and references start afresh.
class ObjectConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(com::MakeObject(&automation_), S_OK);
    ASSERT_EQ(com::MakeObject(&plain_), S_OK);
  }
  ComPtr<RecordingDispatch> automation_;
  ComPtr<PlainObject> plain_;
};

TEST_F(ObjectConversion, UnknownAndDispatchConvertByQueryInterface) {
  IUnknown* identity = automation_->Inner();
  // The fixture holds references already, so the checks compare with this number and not with a
  // fixed count.
  const ULONG before = RefCount(identity);
  {
    // The Vars live in an inner block so that the count after it shows whether each one gave its
    // reference back.
    Var unknown = Unknown(identity);
    Var dispatch;
    ASSERT_EQ(VariantChangeType(dispatch.Ptr(), unknown.Ptr(), 0, VT_DISPATCH), S_OK);
    ASSERT_EQ(dispatch->vt, VT_DISPATCH);
    EXPECT_EQ(dispatch->pdispVal, static_cast<IDispatch*>(automation_.Get()));
    EXPECT_EQ(RefCount(identity), before + 2);  // the source's and the result's
    Var back;
    ASSERT_EQ(VariantChangeType(back.Ptr(), dispatch.Ptr(), 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(back->punkVal, identity);  // the identity, not merely a cast
  }
  EXPECT_EQ(RefCount(identity), before);

  // A null interface has nothing to query, so it succeeds and becomes a null of the other type.
  Var nullUnknown = Unknown(nullptr);
  EXPECT_EQ(Convert(*nullUnknown, VT_DISPATCH), "DISPATCH(null)");
  Var withoutDispatch = Unknown(plain_.Get());
  EXPECT_EQ(Convert(*withoutDispatch, VT_DISPATCH), "no interface");
}

TEST_F(ObjectConversion, ObjectsNeverTurnIntoValues) {
  Var dispatch = Dispatch(automation_.Get());
  // VT_EMPTY is in the list because even dropping the object for an empty value would be a
  // conversion.
  const VARTYPE types[] = {VT_I4, VT_BSTR, VT_BOOL, VT_R8, VT_DATE, VT_EMPTY};
  for (VARTYPE type : types)
    EXPECT_EQ(Convert(*dispatch, type), "mismatch") << type;
  EXPECT_EQ(automation_->calls, 0);  // no default property was asked for
}

TEST(ReferenceSources, AreReadThrough) {
  LONG number = 5;
  // The blanks matter: they are skipped when the text is read as a number, but kept when BSTR is
  // converted to BSTR, which must not tidy the text.
  BSTR text = SysAllocString(u"  -7.5 ");
  VARIANT inner;
  VariantInit(&inner);
  inner.vt = VT_R8;
  inner.dblVal = 2.5;
  EXPECT_EQ(Convert(*Ref(VT_I4, &number), VT_BSTR), "BSTR 5");
  EXPECT_EQ(Convert(*Ref(VT_BSTR, &text), VT_R8), "R8 -7.5");
  EXPECT_EQ(Convert(*Ref(VT_BSTR, &text), VT_BSTR), "BSTR   -7.5 ");
  EXPECT_EQ(Convert(*Ref(VT_VARIANT, &inner), VT_I4), "I4 2");
  // A reference to nothing is an invalid argument, and must be caught before the address is read.
  EXPECT_EQ(Convert(*Ref(VT_I4, nullptr), VT_BSTR), "invalid");
  // A reference can be a source but not a target, even if it is already of the type asked for.
  EXPECT_EQ(Convert(*Ref(VT_I4, &number), VT_I4 | VT_BYREF), "bad type");
  // A reference doesn't own what it points to, so the string is freed here, after its last use.
  SysFreeString(text);
}

TEST(InPlace, ConvertsTheSourceItself) {
  // Source and destination are the same variant, so the old text must be read before it is freed
  // and the result stored only after that.
  Var v = Text(u"12");
  ASSERT_EQ(VariantChangeType(v.Ptr(), v.Ptr(), 0, VT_I4), S_OK);
  EXPECT_EQ(Describe(*v), "I4 12");
  ASSERT_EQ(VariantChangeType(v.Ptr(), v.Ptr(), 0, VT_BSTR), S_OK);
  EXPECT_EQ(Describe(*v), "BSTR 12");
  ASSERT_EQ(VariantChangeType(v.Ptr(), v.Ptr(), 0, VT_BSTR), S_OK);  // same type
  EXPECT_EQ(Describe(*v), "BSTR 12");
  // A refusal in place must leave the source usable: freeing the text before parsing it would lose
  // it here.
  Var refused = Text(u"abc");
  EXPECT_EQ(VariantChangeType(refused.Ptr(), refused.Ptr(), 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Describe(*refused), "BSTR abc");

  // In place, the reference is replaced by the value it led to. The variable behind it must keep
  // its 9, since the result belongs in the variant and not through the pointer.
  LONG number = 9;
  Var reference = Ref(VT_I4, &number);
  ASSERT_EQ(VariantChangeType(reference.Ptr(), reference.Ptr(), 0, VT_R8), S_OK);
  EXPECT_EQ(Describe(*reference), "R8 9");
  EXPECT_EQ(number, 9);
}

TEST(Destination, IsFreedOnSuccessOnly) {
  Var dest = Text(u"old");  // freed on success, as the leak checker sees
  Var source = I4(3);
  // Old and new content are both strings, so simply overwriting the pointer would still give the
  // right text and show up only as a leak.
  ASSERT_EQ(VariantChangeType(dest.Ptr(), source.Ptr(), 0, VT_BSTR), S_OK);
  EXPECT_EQ(Describe(*dest), "BSTR 3");
  EXPECT_EQ(VariantChangeType(nullptr, source.Ptr(), 0, VT_I4), E_INVALIDARG);
  EXPECT_EQ(VariantChangeType(dest.Ptr(), nullptr, 0, VT_I4), E_INVALIDARG);
}

TEST(Arrays, ConvertOnlyToTheirOwnType) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_I4;
  v.parray = SafeArrayCreateVector(VT_I4, 0, 3);
  Var array(v);
  Var copy;
  ASSERT_EQ(VariantChangeType(copy.Ptr(), array.Ptr(), 0, VT_ARRAY | VT_I4), S_OK);
  // Converting to the same type makes a copy, so each variant has an array of its own to free.
  EXPECT_NE(copy->parray, array->parray);
  EXPECT_EQ(Convert(*array, VT_BSTR), "mismatch");
  // There is no conversion element by element, although I4 alone would convert to R8.
  EXPECT_EQ(Convert(*array, VT_ARRAY | VT_R8), "mismatch");
}

TEST(Locale, IsIgnored) {
  Var text = Text(u"1.5");
  // Reading and writing must both keep the point as decimal separator under each of these locales,
  // so that stored text means the same everywhere.
  const LCID locales[] = {LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT, LOCALE_INVARIANT, 0x0407,
                          0x040C};
  for (LCID locale : locales) {
    Var result;
    ASSERT_EQ(VariantChangeTypeEx(result.Ptr(), text.Ptr(), locale, 0, VT_R8), S_OK);
    EXPECT_EQ(Describe(*result), "R8 1.5");
    Var back;
    ASSERT_EQ(VariantChangeTypeEx(back.Ptr(), result.Ptr(), locale, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Describe(*back), "BSTR 1.5");
  }
}

}  // namespace
