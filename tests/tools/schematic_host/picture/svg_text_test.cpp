/*
 * Checks how numbers and texts are written into a picture's markup, by comparing the exact bytes
 * appended for each row of a table. The number table runs twice, once in the process's usual
 * locale and once under a locale with a decimal comma, and must give the same texts both times.
 * The text table goes from UTF-16 to escaped UTF-8. Each check starts from a string that already
 * has content, so a function that overwrote its target instead of appending would fail.
 */
#include "picture/svg_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/comma_locale.h"

namespace {

using host::picture::AppendEscapedText;
using host::picture::AppendNumber;

struct NumberCase {
  double number;
  const char* text;
};

// Zero loses its sign, and exponents have at least two digits, as in 1e-07.
const NumberCase kNumbers[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {0.1, "0.1"},
    {-12.5, "-12.5"},
    {1e-7, "1e-07"},
    {1e21, "1e+21"},
    {123456789.125, "123456789.125"},
    {-73.98726, "-73.98726"},
    {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
};

void ExpectEveryNumberText() {
  for (const NumberCase& number : kNumbers) {
    std::string text = "x=";
    AppendNumber(text, number.number);
    EXPECT_EQ(text, std::string("x=") + number.text);
  }
}

TEST(PictureNumbers, AreShortestRoundTripDigitsInTheCForm) {
  ExpectEveryNumberText();
}

TEST(PictureNumbers, IgnoreAProcessLocaleWithADecimalComma) {
  // Has to stay alive while the numbers are written, so it is a named local and not a temporary.
  orvo::testing::CommaLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  ExpectEveryNumberText();
}

struct TextCase {
  const char* what;
  std::u16string text;
  const char* escaped;
};

TEST(PictureTexts, EscapeMarkupAndReplaceWhatXmlCannotHold) {
  const TextCase cases[] = {
      {"plain", u"Canal St", "Canal St"},
      {"markup", u"<a & b>", "&lt;a &amp; b&gt;"},
      {"quotes", u"\"Kings\" Hwy's", "&quot;Kings&quot; Hwy&apos;s"},
      {"non-ASCII", u"Z\u00fcrich \u6771\u4eac", "Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac"},
      {"a surrogate pair", u"\U0001F687", "\xf0\x9f\x9a\x87"},
      {"tab and line feed", u"a\tb\nc", "a\tb\nc"},
      {"carriage return", u"a\rb", "a&#13;b"},
      {"control", u"a\u0001b",
       "a\xef\xbf\xbd"
       "b"},
      {"lone high surrogate", std::u16string(u"a") + char16_t(0xD83D) + u"b",
       "a\xef\xbf\xbd"
       "b"},
      {"lone low surrogate at the end", std::u16string(u"a") + char16_t(0xDE87), "a\xef\xbf\xbd"},
      {"noncharacter", u"a\uFFFE", "a\xef\xbf\xbd"},
  };
  for (const TextCase& text : cases) {
    std::string out = ">";
    AppendEscapedText(out, text.text);
    EXPECT_EQ(out, std::string(">") + text.escaped) << text.what;
  }
}

}  // namespace
