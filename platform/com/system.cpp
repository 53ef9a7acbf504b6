// Windows services over POSIX: last error, user name, clocks, file attributes,
// thread ids, critical sections and the floating-point reset.
#include "com/system.h"

#include <fenv.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "com/calendar.h"
#include "com/text.h"

namespace {

// Each thread keeps its own code, and a successful call here does not reset it, so it tells
// something only right after a failure.
thread_local DWORD lastError = 0;

// The injectable sources, guarded by one lock; read rarely and never on a hot path.
std::mutex& SourcesLock() {
  static std::mutex* lock = new std::mutex;  // outlives static destruction
  return *lock;
}
struct Sources {
  std::optional<std::u16string> userName;
  std::optional<SYSTEMTIME> systemTime;
  std::function<ULONGLONG()> tickClock;
  std::function<DWORD(std::u16string_view)> fileAttributes;
};
// The reference is unguarded: hold SourcesLock() for as long as it is used, as Snapshot and the
// setters do.
Sources& Injected() {
  static Sources* sources = new Sources;
  return *sources;
}

// Copies one source out under the lock. The caller then runs a copied function with the lock
// released, so that function may itself call a setter without deadlocking on the non-recursive
// mutex.
template <class T>
T Snapshot(T Sources::*field) {
  std::lock_guard guard(SourcesLock());
  return Injected().*field;
}

// The login name of the effective user; $USER or $LOGNAME where the password
// database has no entry for it (as in some containers).
std::u16string ProcessUserName() {
  // sysconf answers -1 when the system names no limit, hence the fallback size.
  long room = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(room > 0 ? static_cast<size_t>(room) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A missing entry is no error: the call returns 0 and leaves `found` null, so both are checked.
  // pw_name points into `buffer` and must be converted before returning.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name && *found->pw_name) {
    return com::Utf8ToUtf16(found->pw_name);
  }
  for (const char* variable : {"USER", "LOGNAME"}) {
    if (const char* value = std::getenv(variable); value && *value) return com::Utf8ToUtf16(value);
  }
  return {};
}

using com::calendar::CivilFromDays;
using com::calendar::DaysFromCivil;
using com::calendar::DaysInMonth;
using com::calendar::kOleEpochDays;

constexpr double kSecondsPerDay = 86400.0;
// 0100-01-01 and 9999-12-31 23:59:59, the range of an OLE date.
constexpr double kMinDate = -657434.0;
// Exclusive: the midnight that ends 9999-12-31.
constexpr double kMaxDate = 2958466.0;

// `secondOfDay` must lie in 0..86399, while the day may be negative. The weekday adds 7 because %
// keeps the sign: day -1 gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
void FillSystemTime(int64_t daysSince1970, int64_t secondOfDay, WORD milliseconds,
                    SYSTEMTIME* time) {
  const com::calendar::Civil date = CivilFromDays(daysSince1970);
  time->wYear = static_cast<WORD>(date.year);
  time->wMonth = static_cast<WORD>(date.month);
  time->wDay = static_cast<WORD>(date.day);
  // 1970-01-01 was a Thursday (4).
  time->wDayOfWeek = static_cast<WORD>(((daysSince1970 % 7) + 7 + 4) % 7);
  time->wHour = static_cast<WORD>(secondOfDay / 3600);
  time->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
  time->wSecond = static_cast<WORD>(secondOfDay % 60);
  time->wMilliseconds = milliseconds;
}

ULONGLONG MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000u +
         static_cast<ULONGLONG>(now.tv_nsec) / 1000000u;
}

// Valid only between InitializeCriticalSection and DeleteCriticalSection, while a mutex lives in
// the section's raw storage.
std::recursive_mutex& LockOf(CRITICAL_SECTION* section) {
  return *std::launder(reinterpret_cast<std::recursive_mutex*>(section->lock));
}

}  // namespace

DWORD GetLastError() {
  return lastError;
}
void SetLastError(DWORD error) {
  lastError = error;
}

BOOL GetUserNameW(LPWSTR buffer, DWORD* size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::optional<std::u16string> injected = Snapshot(&Sources::userName);
  const std::u16string name = injected ? *injected : ProcessUserName();
  // Sizes count characters including the zero, so a four-letter name needs 5. A buffer that is too
  // small is left untouched and `size` receives the need.
  const auto needed = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), needed * sizeof(char16_t));
  *size = needed;
  return TRUE;
}

void GetSystemTime(SYSTEMTIME* time) {
  if (!time) return;
  if (auto fixed = Snapshot(&Sources::systemTime)) {
    *time = *fixed;
    return;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t seconds = now.tv_sec;
  // Rounds down, since plain division would round towards zero: second -1 gives (-1 - 86399) /
  // 86400 = day -1, and the second of the day becomes 86399.
  const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  FillSystemTime(days, seconds - days * 86400, static_cast<WORD>(now.tv_nsec / 1000000), time);
}

// Milliseconds and the day of the week are ignored, and `date` is left alone on failure.
INT SystemTimeToVariantTime(const SYSTEMTIME* time, DATE* date) {
  if (!time || !date) return FALSE;
  if (time->wYear < 100 || time->wYear > 9999 || time->wMonth < 1 || time->wMonth > 12 ||
      time->wDay < 1 || time->wDay > DaysInMonth(time->wYear, time->wMonth) || time->wHour > 23 ||
      time->wMinute > 59 || time->wSecond > 59) {
    return FALSE;
  }
  const int64_t days = DaysFromCivil(time->wYear, time->wMonth, time->wDay) - kOleEpochDays;
  // The time of day as a part of a day, below 1. With day -1, 06:00 becomes -1 - 0.25 = -1.25.
  const double fraction =
      (time->wHour * 3600.0 + time->wMinute * 60.0 + time->wSecond) / kSecondsPerDay;
  // Before the epoch the day counts down but the time of day still counts up.
  *date = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
  return TRUE;
}

INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* time) {
  // The lower limit is a day wider because time is subtracted on negative days: -657434.75 is
  // still 0100-01-01, at 18:00. Written as a negated range so that NaN is refused too.
  if (!time || !(date > kMinDate - 1.0 && date < kMaxDate)) return FALSE;
  const double whole = std::trunc(date);
  int64_t days = static_cast<int64_t>(whole);
  // The fraction's size is the time of day on either side of the epoch: -1.25 gives day -1 and
  // 21600 seconds, 06:00. Rounding absorbs the inexactness of binary fractions.
  auto second = static_cast<int64_t>(std::llround(std::fabs(date - whole) * kSecondsPerDay));
  if (second >= 86400) {  // rounded up to the next midnight
    second -= 86400;
    days += 1;
  }
  const int64_t daysSince1970 = days + kOleEpochDays;
  // Checked again because the carry above can turn the last moment of 9999 into the year 10000.
  const int64_t year = CivilFromDays(daysSince1970).year;
  if (year < 100 || year > 9999) return FALSE;
  FillSystemTime(daysSince1970, second, 0, time);
  return TRUE;
}

ULONGLONG GetTickCount64() {
  if (auto clock = Snapshot(&Sources::tickClock)) return clock();
  return MonotonicMilliseconds();
}

// Keeps the low 32 bits, so it wraps about every 49.7 days; unsigned subtraction of two readings
// still gives the right interval across one wrap.
DWORD GetTickCount() {
  return static_cast<DWORD>(GetTickCount64());
}

DWORD GetFileAttributesW(LPCWSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  // An injected source replaces the file system entirely, and its answer is passed on unchanged.
  if (auto source = Snapshot(&Sources::fileAttributes)) {
    attributes = source(com::View(path));
  } else if (struct stat info{}; stat(com::Utf16ToUtf8(com::View(path)).c_str(), &info) == 0) {
    attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    // Looks at the owner's write bit, not at whether this process may write. NORMAL stands alone:
    // it is given only when no other attribute is set.
    if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) SetLastError(ERROR_FILE_NOT_FOUND);
  return attributes;
}

BOOL PathFileExistsW(LPCWSTR path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

DWORD GetCurrentThreadId() {
  // Kernel thread ids are unique among live threads and fit in 32 bits.
  thread_local const auto id = static_cast<DWORD>(syscall(SYS_gettid));
  return id;
}

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  // Builds the mutex inside the section itself, so this must come before any other call on the
  // section.
  new (section->lock) std::recursive_mutex;
}
void EnterCriticalSection(CRITICAL_SECTION* section) {
  // The owning thread may enter again, and must leave once for each entry.
  LockOf(section).lock();
}
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
  return LockOf(section).try_lock() ? TRUE : FALSE;
}
void LeaveCriticalSection(CRITICAL_SECTION* section) {
  LockOf(section).unlock();
}
void DeleteCriticalSection(CRITICAL_SECTION* section) {
  using Mutex = std::recursive_mutex;
  // No thread may hold the section here; destroying a locked mutex is undefined.
  LockOf(section).~Mutex();
}

LONG InterlockedIncrement(LONG volatile* value) {
  return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedDecrement(LONG volatile* value) {
  // Answers the new value, so exactly one of several racing threads sees a count reach 0.
  return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

void _fpreset() {
  // Affects only the calling thread's floating-point environment, including its rounding mode.
  feclearexcept(FE_ALL_EXCEPT);
  fesetenv(FE_DFL_ENV);
}

namespace com::testing {

// Applies to all threads. nullopt brings back the process's own user name, whereas an empty string
// counts as an injected name.
void SetUserName(std::optional<std::u16string> name) {
  std::lock_guard guard(SourcesLock());
  Injected().userName = std::move(name);
}

void SetSystemTime(std::optional<SYSTEMTIME> time) {
  std::lock_guard guard(SourcesLock());
  Injected().systemTime = time;
}

// An empty function restores the monotonic clock. Threads may run `clock` at the same time, as it
// is called outside the lock.
void SetTickClock(std::function<ULONGLONG()> clock) {
  std::lock_guard guard(SourcesLock());
  Injected().tickClock = std::move(clock);
}

void SetFileAttributesSource(std::function<DWORD(std::u16string_view path)> source) {
  std::lock_guard guard(SourcesLock());
  Injected().fileAttributes = std::move(source);
}

}  // namespace com::testing
