// The coordinates of the canonical dump: fixed to 1e-9 whatever the locale,
// and one text for values that round alike, so two processes print the same.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

#include "diagram_dump.h"

namespace {

using host::transit_diagram::CoordinateText;

struct CoordinateCase {
  double value;
  const char* text;
};

TEST(CoordinateTextTest, RoundsToNineDecimalsInTheCForm) {
  const CoordinateCase cases[] = {
      {1.5, "1.500000000"},
      {-73.98899999999999, "-73.989000000"},
      {40.7000000004, "40.700000000"},
      {40.7000000006, "40.700000001"},
      // A value rounding to zero is never written "-0".
      {-0.0, "0.000000000"},
      {-4e-10, "0.000000000"},
      {1e15, "1000000000000000.000000000"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const CoordinateCase& test : cases) {
    EXPECT_EQ(CoordinateText(test.value), test.text) << test.value;
  }
}

TEST(CoordinateTextTest, IgnoresADecimalCommaLocale) {
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  const std::string text = CoordinateText(-73.5);
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(text, "-73.500000000");
}

}  // namespace
