// Exact decimal numbers and the number texts of the VARIANT conversion rules.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "com/variant_detail.h"

namespace com::variant_detail {
namespace {

using uint128 = unsigned __int128;

// All 128 bits set, which is 2^128 - 1, the largest magnitude RoundToInteger can give.
constexpr uint128 kUint128Max = ~uint128{0};

// Beyond these powers of ten of the first digit a double is certainly infinite
// or zero, so huge exponents never turn into huge texts.
constexpr int64_t kBeyondDoubleRange = 400;

// Only space and tab count as blanks here, so a line break around a number makes ParseNumberText
// refuse the text.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}
bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Strips leading and trailing zeros (moving the exponent) so that equal values
// have equal representations.
void Normalize(ExactNumber& n) {
  // For example, digits "00120" with exponent 0 have their last nonzero digit at index 3, so the
  // exponent grows by 5 - 1 - 3 = 1 and the digits become "12", that is 12 x 10^1.
  const size_t first = n.digits.find_first_not_of('0');
  if (first == std::string::npos) {
    // Zero in any spelling collapses to the default-constructed value, so the sign and exponent it
    // came with are dropped and "-0.00" equals "0".
    n = ExactNumber{};
    return;
  }
  const size_t last = n.digits.find_last_not_of('0');
  // This must come before the digits are cut, because it counts the trailing zeros from their old
  // length.
  n.exponent += static_cast<int64_t>(n.digits.size() - 1 - last);
  n.digits = n.digits.substr(first, last - first + 1);
}

// The power of ten of the first digit (value = d.ddd x 10^X).
int64_t LeadingPower(const ExactNumber& n) {
  // Digits "12" with exponent 1 give 1 + 2 - 1 = 2, as 120 is 1.2 x 10^2.
  return n.exponent + static_cast<int64_t>(n.digits.size()) - 1;
}

// Digits and exponent from to_chars' scientific form "-d.ddde+XX".
ExactNumber FromScientific(const char* text, const char* end) {
  ExactNumber n;
  if (*text == '-') {
    n.negative = true;
    ++text;
  }
  // The text must come from a finite value: "inf" and "nan" contain no 'e', and the search would
  // then give null.
  const char* e = static_cast<const char*>(std::memchr(text, 'e', static_cast<size_t>(end - text)));
  for (const char* p = text; p < e; ++p) {
    if (*p != '.') n.digits += *p;
  }
  int exponent = 0;
  // from_chars accepts a leading minus but not a plus, so the plus is stepped over.
  const char* from = e + 1 + (e[1] == '+' ? 1 : 0);
  std::from_chars(from, end, exponent);
  // The digits are now read as one integer, so the exponent falls by the number of digits after
  // the first: "1.25e+02" gives "125" and 2 - 3 + 1 = 0.
  n.exponent = exponent - static_cast<int64_t>(n.digits.size()) + 1;
  Normalize(n);
  return n;
}

// "digits" "e" "exponent", which from_chars reads with correct rounding.
std::string ScientificText(const ExactNumber& n) {
  // The sign is left out; ToFloating applies it to the finished magnitude.
  return n.digits + 'e' + std::to_string(n.exponent);
}

// Rounds the decimal once, directly to the target type. The leading power settles the extreme
// cases first, and from_chars reads the rest.
template <class Float>
Float ToFloating(const ExactNumber& n) {
  constexpr Float kInfinity = std::numeric_limits<Float>::infinity();
  if (n.IsZero()) return Float{0};
  const int64_t power = LeadingPower(n);
  Float magnitude = 0;
  if (power > kBeyondDoubleRange) {
    magnitude = kInfinity;
  } else if (power >= -kBeyondDoubleRange) {
    const std::string text = ScientificText(n);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // On a range error from_chars leaves the magnitude unchanged and does not tell overflow from
    // underflow, so the leading power decides: 1e39 as a float becomes infinity, 1e-60 becomes
    // zero.
    if (result.ec == std::errc::result_out_of_range) magnitude = power > 0 ? kInfinity : Float{0};
  }
  return n.negative ? -magnitude : magnitude;
}

void AppendDigits(std::u16string& out, std::string_view digits) {
  for (char c : digits)
    out += static_cast<char16_t>(c);
}

}  // namespace

ExactNumber ExactFromInteger(bool negative, unsigned __int128 magnitude, int scale) {
  ExactNumber n;
  // The largest 128-bit magnitude has 39 digits, so 40 characters are enough.
  char buffer[40];
  char* end = buffer + sizeof buffer;
  char* at = end;
  // Division yields the lowest digit first, so the buffer fills from its end. The loop runs at
  // least once, which gives zero the digit "0" for Normalize to collapse.
  do {
    *--at = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude);
  n.digits.assign(at, end);
  // The scale counts decimal places: magnitude 12345 with scale 2 is 123.45, held with exponent
  // -2.
  n.exponent = -scale;
  n.negative = negative;
  Normalize(n);
  return n;
}

ExactNumber ExactFromShortest(double value) {
  char buffer[64];
  // Without a precision, to_chars writes the fewest digits that read back as the same double, so
  // 0.1 gives the single digit 1.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return FromScientific(buffer, result.ptr);
}

// Kept apart from the double overload because the shortest digits depend on the type: 0.1f gives 1
// here, but widened to double it would need many more digits to read back.
ExactNumber ExactFromShortest(float value) {
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return FromScientific(buffer, result.ptr);
}

ExactNumber ExactFromBinary(double value) {
  // A double's exact decimal expansion has at most 767 significant digits.
  char buffer[800];
  // Precision 770 gives 771 significant digits, so nothing is rounded away, and Normalize strips
  // the surplus zeros. With sign, point and exponent the text still fits the buffer.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 770);
  return FromScientific(buffer, result.ptr);
}

// Accepts an optional sign, digits with an optional point, and an optional exponent, with blanks
// around the whole. `out` is written only on success.
bool ParseNumberText(std::u16string_view text, ExactNumber& out) {
  text = TrimBlanks(text);
  size_t at = 0;
  // Past the end this gives a null character, which matches no test below, so the scans stop
  // without bounds checks of their own.
  auto peek = [&]() -> char16_t { return at < text.size() ? text[at] : u'\0'; };
  ExactNumber n;
  if (peek() == u'+' || peek() == u'-') n.negative = text[at++] == u'-';
  int64_t fractionDigits = 0;
  for (; IsDigit(peek()); ++at)
    n.digits += static_cast<char>(text[at]);
  if (peek() == u'.') {
    for (++at; IsDigit(peek()); ++at, ++fractionDigits)
      n.digits += static_cast<char>(text[at]);
  }
  // At least one digit is needed on either side of the point: "5." and ".5" pass, "." and "-" do
  // not.
  if (n.digits.empty()) return false;
  int64_t exponent = 0;
  if (peek() == u'e' || peek() == u'E') {
    ++at;
    bool negativeExponent = false;
    if (peek() == u'+' || peek() == u'-') negativeExponent = text[at++] == u'-';
    if (!IsDigit(peek())) return false;
    constexpr int64_t kExponentCap = 1'000'000'000;  // far beyond every range; keeps sums exact
    for (; IsDigit(peek()); ++at) {
      exponent = exponent * 10 + (text[at] - u'0');
      // Capping at each step keeps a long run of exponent digits from overflowing, while the loop
      // still consumes them all.
      if (exponent > kExponentCap) exponent = kExponentCap;
    }
    if (negativeExponent) exponent = -exponent;
  }
  // Anything left over, as in "12abc" or "1 2", refuses the whole text.
  if (at != text.size()) return false;
  // "1.25e3" has digits "125" and two fraction digits, so its exponent is 3 - 2 = 1 and the value
  // 1250.
  n.exponent = exponent - fractionDigits;
  Normalize(n);
  out = std::move(n);
  return true;
}

// Gives |value| x 10^scale rounded to an integer, or false with magnitude 0 when it does not fit
// in 128 bits. The sign is left to the caller. For 1.005 at scale 2, the digits "1005" keep three,
// 100, and drop a lone 5; 100 is even, so the result stays 100.
bool RoundToInteger(const ExactNumber& value, int scale, unsigned __int128& magnitude) {
  magnitude = 0;
  if (value.IsZero()) return true;
  constexpr int64_t kMaxDigits = 39;  // 2^128 has 39 digits
  const int64_t shift = value.exponent + scale;
  const auto count = static_cast<int64_t>(value.digits.size());
  const int64_t integerDigits = count + shift;  // digits before the point of value x 10^scale
  if (integerDigits > kMaxDigits) return false;
  uint128 result = 0;
  auto push = [&result](int digit) {
    // Tested before multiplying, since unsigned arithmetic would wrap silently. A 39-digit number
    // can still exceed the range, so the digit count alone is not enough.
    if (result > (kUint128Max - static_cast<uint128>(digit)) / 10) return false;
    result = result * 10 + static_cast<uint128>(digit);
    return true;
  };
  for (int64_t i = 0; i < std::min(count, integerDigits); ++i) {
    if (!push(value.digits[static_cast<size_t>(i)] - '0')) return false;
  }
  // A positive shift asks for more digits than are stored; the missing ones are zeros.
  for (int64_t i = count; i < integerDigits; ++i) {
    if (!push(0)) return false;
  }
  // With integerDigits 0 the first digit itself is dropped, so 0.5 gives 0 and 0.51 gives 1. A
  // negative count means a value below 0.1, which stays 0.
  if (integerDigits >= 0 && integerDigits < count) {
    // Half to even: the first dropped digit decides, then whether more follow
    // (the digits have no trailing zeros, so any that follow are not all zero).
    const char dropped = value.digits[static_cast<size_t>(integerDigits)];
    const bool more = integerDigits + 1 < count;
    const bool up = dropped > '5' || (dropped == '5' && (more || (result & 1) != 0));
    if (up) {
      if (result == kUint128Max) return false;
      ++result;
    }
  }
  magnitude = result;
  return true;
}

double ToDouble(const ExactNumber& value) {
  // Small integers scaled by an exact power of ten round once: exact and fast.
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Fifteen digits stay below 2^53 and 10^22 is the largest power of ten a double holds exactly,
  // so both operands are exact and only the one multiplication or division rounds.
  if (value.digits.size() <= 15 && value.exponent >= -22 && value.exponent <= 22) {
    double d = 0;
    for (char c : value.digits)
      d = d * 10 + (c - '0');
    d = value.exponent >= 0 ? d * kPowers[value.exponent] : d / kPowers[-value.exponent];
    return value.negative ? -d : d;
  }
  return ToFloating<double>(value);
}

// Converts from the decimal itself, since going through double could round twice.
float ToFloat(const ExactNumber& value) {
  return ToFloating<float>(value);
}

// Relies on both numbers being normalized: equal values must have the same digits and exponent.
int Compare(const ExactNumber& a, const ExactNumber& b) {
  if (a.IsZero() || b.IsZero() || a.negative != b.negative) {
    const int signA = a.IsZero() ? 0 : (a.negative ? -1 : 1);
    const int signB = b.IsZero() ? 0 : (b.negative ? -1 : 1);
    return signA < signB ? -1 : (signA > signB ? 1 : 0);
  }
  int magnitude = 0;
  const int64_t powerA = LeadingPower(a);
  const int64_t powerB = LeadingPower(b);
  if (powerA != powerB) {
    magnitude = powerA < powerB ? -1 : 1;
  } else {
    // With equal leading powers the digits line up from the first, so text order is numeric order;
    // "12" sorts before "125" as 1.2 is below 1.25.
    const int c = a.digits.compare(b.digits);
    magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return a.negative ? -magnitude : magnitude;
}

double RoundHalfEven(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;
  if (fraction > 0.5) return below + 1;
  if (fraction < 0.5) return below;
  // At an exact half the even neighbour wins: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor -3,
  // which is odd, so it gives -2.
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

std::u16string NumberText(const ExactNumber& value) {
  if (value.IsZero()) return u"0";
  std::u16string out;
  if (value.negative) out += u'-';
  const std::string_view digits = value.digits;
  const auto count = static_cast<int64_t>(digits.size());
  const int64_t power = LeadingPower(value);
  // Plain notation covers leading powers -6 to 20; outside it the text is scientific, as in
  // "1.5e-7" or "1e+21".
  if (power <= -7 || power >= 21) {
    out += static_cast<char16_t>(digits[0]);
    if (count > 1) {
      out += u'.';
      AppendDigits(out, digits.substr(1));
    }
    out += power < 0 ? u"e-" : u"e+";
    AppendDigits(out, std::to_string(power < 0 ? -power : power));
  } else if (power < 0) {
    out += u"0.";
    // For 0.00125 the power is -3, so two zeros go between the point and "125".
    out.append(static_cast<size_t>(-power - 1), u'0');
    AppendDigits(out, digits);
  } else if (power + 1 >= count) {
    AppendDigits(out, digits);
    // 1200 is "12" with power 3, so 3 + 1 - 2 = 2 zeros follow.
    out.append(static_cast<size_t>(power + 1 - count), u'0');
  } else {
    AppendDigits(out, digits.substr(0, static_cast<size_t>(power + 1)));
    out += u'.';
    AppendDigits(out, digits.substr(static_cast<size_t>(power + 1)));
  }
  return out;
}

std::u16string ShortestText(double value) {
  // These are handled first because their to_chars text has no exponent for FromScientific to
  // find.
  if (!std::isfinite(value)) {
    return std::isnan(value) ? u"nan" : (value < 0 ? u"-inf" : u"inf");
  }
  return NumberText(ExactFromShortest(value));
}

std::u16string ShortestText(float value) {
  if (!std::isfinite(value)) return ShortestText(static_cast<double>(value));
  return NumberText(ExactFromShortest(value));
}

// The result is a view into the caller's text, valid only as long as that text; a text of blanks
// alone gives an empty view.
std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

}  // namespace com::variant_detail
