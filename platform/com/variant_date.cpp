// The one text form of OLE dates. A DATE counts days from 1899-12-30; before that
// day the whole part is negative while the fraction still runs forward through
// the day (-1.25 is 1899-12-29 06:00).
#include <cmath>

#include "com/variant_detail.h"

namespace com::variant_detail {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

struct Civil {
  int64_t year;
  unsigned month;
  unsigned day;
};

Civil CivilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  return Civil{static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

const int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

bool IsLeap(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(int64_t year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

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
