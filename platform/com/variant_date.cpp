// The one text form of OLE dates. A DATE counts days from 1899-12-30; before that
// day the whole part is negative while the fraction still runs forward through
// the day (-1.25 is 1899-12-29 06:00).
#include <cmath>

#include "com/calendar.h"
#include "com/variant_detail.h"

namespace com::variant_detail {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

using calendar::Civil;
using calendar::CivilFromDays;
using calendar::DaysFromCivil;
using calendar::DaysInMonth;
constexpr int64_t kEpochDays = calendar::kOleEpochDays;

void AppendNumber(std::u16string& out, int64_t value, int width) {
  char16_t digits[8];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  }
  out.append(digits, static_cast<size_t>(width));
}

// Reads exactly `width` digits at text[at].
bool ReadNumber(std::u16string_view text, size_t& at, int width, unsigned& value) {
  value = 0;
  for (int i = 0; i < width; ++i, ++at) {
    if (at >= text.size() || text[at] < u'0' || text[at] > u'9') return false;
    value = value * 10 + (text[at] - u'0');
  }
  return true;
}

bool Expect(std::u16string_view text, size_t& at, char16_t c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

bool IsDateInRange(double date) {
  return date > kDateFloor && date < kDateLimit;
}

bool DateText(DATE date, std::u16string& text) {
  if (!IsDateInRange(date)) return false;
  if (date < 0 && date > -1) return false;  // no day of its own: the twin of -date
  // On a time line that runs forward through every day, rounded to the second.
  const double whole = std::trunc(date);
  const double line = whole + std::fabs(date - whole);
  const auto seconds = static_cast<int64_t>(std::llround(line * kSecondsPerDay));
  const int64_t day =
      seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
  const int64_t time = seconds - day * kSecondsPerDay;
  const Civil civil = CivilFromDays(kEpochDays + day);
  if (civil.year > 9999) return false;  // the last second of 9999 rounded up
  text.clear();
  AppendNumber(text, civil.year, 4);
  text += u'-';
  AppendNumber(text, civil.month, 2);
  text += u'-';
  AppendNumber(text, civil.day, 2);
  if (time != 0) {
    text += u' ';
    AppendNumber(text, time / 3600, 2);
    text += u':';
    AppendNumber(text, time / 60 % 60, 2);
    text += u':';
    AppendNumber(text, time % 60, 2);
  }
  return true;
}

HRESULT ParseDateText(std::u16string_view text, DATE& date) {
  text = TrimBlanks(text);
  size_t at = 0;
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ReadNumber(text, at, 4, year) || !Expect(text, at, u'-') ||
      !ReadNumber(text, at, 2, month) || !Expect(text, at, u'-') || !ReadNumber(text, at, 2, day)) {
    return DISP_E_TYPEMISMATCH;
  }
  if (at < text.size()) {
    if (!Expect(text, at, u' ') || !ReadNumber(text, at, 2, hour) || !Expect(text, at, u':') ||
        !ReadNumber(text, at, 2, minute) || !Expect(text, at, u':') ||
        !ReadNumber(text, at, 2, second) || at != text.size()) {
      return DISP_E_TYPEMISMATCH;
    }
  }
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return DISP_E_TYPEMISMATCH;
  }
  if (year < 100) return DISP_E_OVERFLOW;
  const auto days = static_cast<double>(DaysFromCivil(year, month, day) - kEpochDays);
  const double fraction = static_cast<double>(hour * 3600 + minute * 60 + second) / kSecondsPerDay;
  date = days < 0 ? days - fraction : days + fraction;
  return S_OK;
}

}  // namespace com::variant_detail
