/*
 * Checks the wide-text number readers wcstod, _wtoi and _wtol. They read the longest valid prefix
 * and ignore what follows; wcstod also reports where it stopped, which lets a caller walk a list
 * of fields. The decimal point is a full stop under any locale, and the last test proves it under
 * one that uses a comma.
 */
#include "com/numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "support/comma_locale.h"

namespace {

using orvo::testing::CommaLocale;

TEST(Wcstod, ReadsTheLongestNumberPrefix) {
  struct Case {
    const char16_t* text;
    double value;
    // Counted from the start of the text, so leading space is included: two blanks and the six
    // characters of -2.5e3 make 8. An exponent without digits is left out, which is why "1e+"
    // consumes 1.
    size_t consumed;
  };
  const Case cases[] = {
      {u"1.5", 1.5, 3},
      {u"  -2.5e3xyz", -2500, 8},
      {u"\t\n+.5;", 0.5, 5},
      {u"12.", 12, 3},
      {u"1,5", 1, 1},  // "." is the decimal point whatever the locale
      {u"1e", 1, 1},
      {u"1e+", 1, 1},
      {u"7E-1", 0.7, 4},
      {u"0x1p4", 16, 5},
      {u"12.5\u00E9", 12.5, 4},  // a non-ASCII character ends the number
      {u"1e-400", 0, 6},
  };
  for (const Case& c : cases) {
    char16_t* end = nullptr;
    EXPECT_EQ(wcstod(c.text, &end), c.value) << std::u16string(c.text).size();
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed);
  }
}

TEST(Wcstod, ReadsInfinitiesAndNaNs) {
  char16_t* end = nullptr;
  const char16_t* text = u"-Infinity!";
  EXPECT_EQ(wcstod(text, &end), -std::numeric_limits<double>::infinity());
  // The whole word is taken, sign included, and reading stops at the exclamation mark.
  EXPECT_EQ(end, text + 9);
  EXPECT_TRUE(std::isnan(wcstod(u"nan(12)", &end)));
  EXPECT_EQ(*end, u'\0');
}

TEST(Wcstod, PointsAtTheTextWhenThereIsNoNumber) {
  const char16_t* texts[] = {u"", u"abc", u"  ", u"-", u".", u"\u0661", u"+e5"};
  for (const char16_t* text : texts) {
    char16_t* end = nullptr;
    EXPECT_EQ(wcstod(text, &end), 0.0);
    // The end goes back to the very start, before any blanks or sign, so a caller can tell "no
    // number" from a real 0.
    EXPECT_EQ(end, text);
  }
  // Starts as a non-null value, so the check below shows that the call stored null.
  char16_t* end = reinterpret_cast<char16_t*>(1);
  EXPECT_EQ(wcstod(nullptr, &end), 0.0);
  EXPECT_EQ(end, nullptr);
  EXPECT_EQ(wcstod(u"3.25", nullptr), 3.25);
}

TEST(Wcstod, ReportsOverflowAsTheCLibraryDoes) {
  // The C library does not clear errno on success, so it must be zeroed before each call for
  // ERANGE to mean anything.
  errno = 0;
  EXPECT_EQ(wcstod(u"1e400", nullptr), HUGE_VAL);
  EXPECT_EQ(errno, ERANGE);
  errno = 0;
  EXPECT_EQ(wcstod(u"-1e400", nullptr), -HUGE_VAL);
  EXPECT_EQ(errno, ERANGE);
}

TEST(Wcstod, ReadsLongNumbersAndSuccessiveFields) {
  // 200 zeros after the point put the 1 in place 201, hence 1e-201. The text has 203 characters
  // before the semicolon, too long for a small fixed buffer.
  const std::u16string tiny = u"0." + std::u16string(200, u'0') + u"1;";
  char16_t* end = nullptr;
  EXPECT_EQ(wcstod(tiny.c_str(), &end), 1e-201);
  EXPECT_EQ(*end, u';');

  // A vertex list: a count, then x;y pairs, each field ended by ";".
  const char16_t* list = u"2;10.5;20;11.5;21;";
  const int count = _wtoi(list);
  // Skips the count and its semicolon, which works because the count has one digit.
  const char16_t* at = list + 2;
  double values[4] = {};
  for (double& value : values) {
    value = wcstod(at, &end);
    ASSERT_EQ(*end, u';');
    // Each field starts one past the last semicolon, so after four fields `at` rests on the
    // terminating zero.
    at = end + 1;
  }
  EXPECT_EQ(count, 2);
  EXPECT_EQ(values[0], 10.5);
  EXPECT_EQ(values[3], 21);
  EXPECT_EQ(*at, u'\0');
}

TEST(Wtoi, ReadsASignedDecimalPrefixAndClamps) {
  struct Case {
    const char16_t* text;
    int value;
  };
  // Values outside the range of int stop at its ends: 2147483648 gives 2147483647. The lowest int
  // is written as a subtraction because 2147483648 does not fit an int before the minus applies.
  const Case cases[] = {
      {u"42", 42},
      {u"  -17abc", -17},
      {u"+5", 5},
      {u"\t\n 8", 8},
      {u"1.9", 1},
      {u"abc", 0},
      {u"", 0},
      {u"- 5", 0},
      {u"2147483647", 2147483647},
      {u"-2147483648", -2147483647 - 1},
      {u"2147483648", 2147483647},
      {u"-2147483649", -2147483647 - 1},
      {u"99999999999999999999999", 2147483647},
      {u"0x1F", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(_wtoi(c.text), c.value) << std::u16string(c.text).size();
    EXPECT_EQ(_wtol(c.text), c.value);
  }
  EXPECT_EQ(_wtoi(nullptr), 0);
  EXPECT_EQ(_wtol(nullptr), 0);
}

TEST(NumberReaders, IgnoreAndKeepTheCallersLocale) {
  CommaLocale locale;
  // Without such a locale the checks would pass without proving anything, so the test reports a
  // skip.
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  char16_t* end = nullptr;
  EXPECT_EQ(wcstod(u"1.5", &end), 1.5);
  EXPECT_EQ(*end, u'\0');
  EXPECT_EQ(wcstod(u"1,5", nullptr), 1.0);
  EXPECT_EQ(_wtoi(u"1.000"), 1);
  // The readers must not switch the process's locale and leave it changed.
  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), locale.Name());
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

}  // namespace
