// Windows services: the thread's last error, the user, the clock and the system
// time, file existence, threads, critical sections, atomic counts, and the
// floating-point reset.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "com/types.h"

extern "C" {

// The thread's last error code, set by the services that say so.
DWORD GetLastError();
void SetLastError(DWORD error);

}  // extern "C"

// The longest user name; GetUserNameW needs UNLEN + 1 characters to be sure.
inline constexpr DWORD UNLEN = 256;

extern "C" {

// The name of the user running the process (from $USER, else the password
// database). `*size` is the room in characters; on success it becomes the length
// written with the zero. When it is too small: FALSE, ERROR_INSUFFICIENT_BUFFER,
// and `*size` the room needed.
BOOL GetUserNameW(LPWSTR buffer, DWORD* size);

}  // extern "C"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1 to 12
  WORD wDayOfWeek;  // 0 (Sunday) to 6
  WORD wDay;        // 1 to 31
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

extern "C" {

// The current time in UTC.
void GetSystemTime(SYSTEMTIME* time);
// A date and time (years 100 to 9999) to an OLE date, days since 30 December
// 1899 with the time of day as fraction (for days before then, the fraction
// still counts forward from midnight: -1.25 is 29 December 1899, 06:00).
// Milliseconds are ignored; FALSE for a field out of range.
INT SystemTimeToVariantTime(const SYSTEMTIME* time, DATE* date);
// The reverse, rounded to the nearest second (wMilliseconds 0); FALSE out of range.
INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* time);

// Milliseconds since an arbitrary start, wrapping at 2^32 (about 49.7 days).
DWORD GetTickCount();
ULONGLONG GetTickCount64();

}  // extern "C"

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

extern "C" {

// Attributes of a file or directory; INVALID_FILE_ATTRIBUTES (and
// ERROR_FILE_NOT_FOUND) when nothing is there.
DWORD GetFileAttributesW(LPCWSTR path);
// TRUE when a file or directory exists at `path`.
BOOL PathFileExistsW(LPCWSTR path);

// A 32-bit identifier of the calling thread, distinct among live threads.
DWORD GetCurrentThreadId();

}  // extern "C"

// A lock that its owning thread may enter again; each enter needs its leave.
struct CRITICAL_SECTION {
  alignas(std::recursive_mutex) std::byte lock[sizeof(std::recursive_mutex)];
};

extern "C" {

void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

// Atomic increment and decrement; the answer is the new value.
LONG InterlockedIncrement(LONG volatile* value);
LONG InterlockedDecrement(LONG volatile* value);

// Resets the floating-point unit after a caught exception: clears the exception
// flags and restores the default environment (rounding, masks).
void _fpreset();

}  // extern "C"

namespace com::testing {

// Replaces the user name GetUserNameW reports; nullopt restores the real one.
void SetUserName(std::optional<std::u16string> name);
// Fixes the time GetSystemTime reports; nullopt restores the clock.
void SetSystemTime(std::optional<SYSTEMTIME> time);
// Replaces the millisecond clock behind GetTickCount and GetTickCount64; an
// empty function restores the real one.
void SetTickClock(std::function<ULONGLONG()> clock);
// Replaces what GetFileAttributesW (and PathFileExistsW) find at a path; an empty
// function restores the file system.
void SetFileAttributesSource(std::function<DWORD(std::u16string_view path)> source);

}  // namespace com::testing
