// The proleptic Gregorian calendar under OLE dates and system times (internal
// to the com layer): days counted from 1970-01-01, and back to civil dates.
#pragma once

#include <cstdint>

namespace com::calendar {

// Converts between civil dates and day counts by treating each year as starting on 1 March, so a
// leap day falls at the year's end. Years are grouped into 400-year eras of 146097 days, and
// 719468 moves the origin from 0000-03-01 to 1970-01-01. CivilFromDays undoes DaysFromCivil step
// by step, so the constants of the two must change together.
struct Civil {
  int64_t year;
  unsigned month;
  unsigned day;
};

constexpr int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  // Division truncates toward zero, so negative years are lowered first: year -1 gives era -1 and
  // yearOfEra 399.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

constexpr Civil CivilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  // Takes out the leap days before dividing: the era's last day, 146096, becomes 146096 - 100 + 4
  // - 1 = 145999, giving year 399 and not 400.
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  return Civil{static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

constexpr bool IsLeap(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` is 1 to 12.
constexpr unsigned DaysInMonth(int64_t year, unsigned month) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// OLE dates count days from 1899-12-30.
inline constexpr int64_t kOleEpochDays = DaysFromCivil(1899, 12, 30);

static_assert(DaysFromCivil(1970, 1, 1) == 0 && kOleEpochDays == -25569);

}  // namespace com::calendar
