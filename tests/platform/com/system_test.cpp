/*
 * Checks the platform calls for user name, time, ticks, file attributes, threads, locks, atomic
 * counters and floating-point state. Some tests replace the real source of the name, time, ticks
 * or file attributes through hooks in com::testing. Those settings last beyond the call that makes
 * them, so each such test puts the default back before it ends. The threaded tests join their
 * threads before reading the results.
 */
#include "com/system.h"

#include <fenv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "com/text.h"

namespace {

// Fills in the fields without validating them, which lets the tests build impossible dates too.
// The weekday stays 0, so it must not be compared with a converted time.
SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
                WORD milliseconds = 0) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  time.wMilliseconds = milliseconds;
  return time;
}

TEST(UserName, FollowsTheBufferRules) {
  com::testing::SetUserName(u"surveyor");
  // Sizes include the terminating zero: "surveyor" has eight characters and needs nine. Room for 9
  // succeeds and room for 8 fails, but both report 9, so a caller can retry with the size it got
  // back.
  struct Case {
    DWORD room;
    BOOL result;
    DWORD size;  // afterwards
  };
  for (const Case& c :
       {Case{UNLEN + 1, TRUE, 9}, Case{9, TRUE, 9}, Case{8, FALSE, 9}, Case{0, FALSE, 9}}) {
    SCOPED_TRACE(c.room);
    char16_t buffer[UNLEN + 1] = {};
    DWORD size = c.room;
    // Clears the error left by an earlier row, so the check below sees only what this call set.
    SetLastError(0);
    EXPECT_EQ(GetUserNameW(buffer, &size), c.result);
    EXPECT_EQ(size, c.size);
    if (c.result) {
      EXPECT_EQ(std::u16string(buffer), u"surveyor");
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    }
  }
  // Ten would be enough room, so the refusal comes from the null buffer and not from the size.
  DWORD size = 10;
  EXPECT_EQ(GetUserNameW(nullptr, &size), FALSE);
  EXPECT_EQ(GetUserNameW(nullptr, nullptr), FALSE);

  com::testing::SetUserName(std::nullopt);
  char16_t buffer[UNLEN + 1] = {};
  size = UNLEN + 1;
  EXPECT_EQ(GetUserNameW(buffer, &size), TRUE);
  // The size counts the terminator, so 1 would mean an empty name.
  EXPECT_GT(size, 1u) << "the process's user has a name";
}

TEST(SystemTime, IsUtcNowUnlessFixed) {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  const std::time_t seconds = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  // The two clocks are read one after the other, so only coarse fields are compared.
  EXPECT_EQ(now.wYear, utc.tm_year + 1900);
  EXPECT_EQ(now.wMonth, utc.tm_mon + 1);
  EXPECT_EQ(now.wDayOfWeek, utc.tm_wday);
  EXPECT_LT(now.wMilliseconds, 1000);

  const SYSTEMTIME fixed = Time(2003, 7, 14, 9, 30, 5, 250);
  com::testing::SetSystemTime(fixed);
  SYSTEMTIME read{};
  GetSystemTime(&read);
  EXPECT_EQ(read.wYear, 2003);
  EXPECT_EQ(read.wMinute, 30);
  EXPECT_EQ(read.wMilliseconds, 250);
  com::testing::SetSystemTime(std::nullopt);
  GetSystemTime(&read);
  // Any recent year shows that the fixed time from 2003 is no longer in force.
  EXPECT_GE(read.wYear, 2024);
}

TEST(VariantTime, CountsDaysFromTheEndOf1899) {
  // The whole part counts days from 1899-12-30 and the fraction is the time of day. Before that
  // day the fraction keeps its meaning but takes the sign: 06:00 on 1899-12-29 is day -1 with a
  // quarter day, written -1.25 and not -0.75. Each row is converted both ways.
  struct Case {
    SYSTEMTIME time;
    DATE date;
  };
  const Case cases[] = {
      {Time(1899, 12, 30), 0.0},
      {Time(1899, 12, 31), 1.0},
      {Time(1900, 1, 1), 2.0},
      {Time(1899, 12, 30, 18), 0.75},
      {Time(1899, 12, 29, 6), -1.25},  // before the epoch the time still counts forward
      {Time(1899, 12, 29), -1.0},
      {Time(2000, 1, 1, 12), 36526.5},
      {Time(2000, 2, 29), 36585.0},
      {Time(9999, 12, 31), 2958465.0},
      {Time(100, 1, 1), -657434.0},
      {Time(2024, 3, 1, 0, 0, 1, 999), 45352.0 + 1.0 / 86400},  // milliseconds are dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay);
    // No row expects 99, so a conversion that stores nothing is noticed.
    DATE date = 99;
    ASSERT_EQ(SystemTimeToVariantTime(&c.time, &date), TRUE);
    EXPECT_DOUBLE_EQ(date, c.date);

    SYSTEMTIME back{};
    ASSERT_EQ(VariantTimeToSystemTime(c.date, &back), TRUE);
    EXPECT_EQ(back.wYear, c.time.wYear);
    EXPECT_EQ(back.wMonth, c.time.wMonth);
    EXPECT_EQ(back.wDay, c.time.wDay);
    EXPECT_EQ(back.wHour, c.time.wHour);
    EXPECT_EQ(back.wMinute, c.time.wMinute);
    EXPECT_EQ(back.wSecond, c.time.wSecond);
    // The date holds whole seconds only, so even the row with 999 milliseconds comes back with
    // zero.
    EXPECT_EQ(back.wMilliseconds, 0);
  }
}

TEST(VariantTime, RefusesWhatIsNoDate) {
  // Each entry breaks one rule: 2001 is not a leap year, months and days start at 1, hour 24 and
  // minute or second 60 are too large, and the years lie just outside 100 to 9999.
  for (const SYSTEMTIME& bad : {Time(2001, 2, 29), Time(2000, 13, 1), Time(2000, 0, 1),
                                Time(2000, 1, 0), Time(2000, 1, 1, 24), Time(2000, 1, 1, 0, 60),
                                Time(2000, 1, 1, 0, 0, 60), Time(99, 12, 31), Time(10000, 1, 1)}) {
    DATE date = 0;
    EXPECT_EQ(SystemTimeToVariantTime(&bad, &date), FALSE)
        << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay << " " << bad.wHour;
  }
  SYSTEMTIME time{};
  // The first two are one day outside the limits, -657434 for 0100-01-01 and 2958465 for
  // 9999-12-31. NaN compares false with every bound, so a check that only asks for too small or
  // too large would let it through. The huge values must be refused before they are converted to
  // an integer.
  const DATE notDates[] = {-657435.0, 2958466.0, 1e300, NAN, INFINITY};
  for (DATE bad : notDates) {
    EXPECT_EQ(VariantTimeToSystemTime(bad, &time), FALSE) << bad;
  }
  EXPECT_EQ(SystemTimeToVariantTime(nullptr, nullptr), FALSE);
  EXPECT_EQ(VariantTimeToSystemTime(0, nullptr), FALSE);
}

TEST(VariantTime, RoundsToTheSecondAndGivesTheWeekday) {
  SYSTEMTIME time{};
  // This is 23:59:59.8 on 1899-12-30. Rounding gives 24:00:00, which has to carry into the next
  // day instead of showing hour 24.
  ASSERT_EQ(VariantTimeToSystemTime(1.0 - 0.2 / 86400, &time), TRUE);
  EXPECT_EQ(time.wDay, 31) << "a fifth of a second before midnight rounds to the next day";
  EXPECT_EQ(time.wHour, 0);
  // Near -2, yet this means 23:59:59.8 on day -1, 1899-12-29. The carry therefore goes forward to
  // day 0, the 30th, and not to the neighbouring number -2.
  ASSERT_EQ(VariantTimeToSystemTime(-1.0 - (86400 - 0.2) / 86400, &time), TRUE);
  EXPECT_EQ(time.wDay, 30) << "also before the epoch";
  EXPECT_EQ(time.wHour, 0);

  ASSERT_EQ(VariantTimeToSystemTime(36526.0, &time), TRUE);  // 2000-01-01
  EXPECT_EQ(time.wDayOfWeek, 6);
  // Sunday is 0, so Friday is 5. Day 0 was a Saturday, and a plain remainder of a negative day
  // number could come out negative.
  ASSERT_EQ(VariantTimeToSystemTime(-1.0, &time), TRUE);  // 1899-12-29
  EXPECT_EQ(time.wDayOfWeek, 5);
}

TEST(TickCount, FollowsTheInjectedClockAndWraps) {
  // Just above 32 bits: the short counter keeps the low half, 5, while the 64-bit one reports the
  // full value.
  ULONGLONG now = (ULONGLONG{1} << 32) + 5;
  // The clock refers to the local variable, so changing `now` moves the time. It has to be removed
  // before the variable goes out of scope.
  com::testing::SetTickClock([&] { return now; });
  EXPECT_EQ(GetTickCount(), 5u);
  EXPECT_EQ(GetTickCount64(), now);
  now += 10;
  EXPECT_EQ(GetTickCount(), 15u);
  com::testing::SetTickClock(nullptr);
  const ULONGLONG first = GetTickCount64();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The margin below the 20 ms sleep allows for a coarse clock.
  EXPECT_GE(GetTickCount64() - first, 15u);
}

TEST(FileAttributes, TellFilesDirectoriesAndNothing) {
  const std::string dir = ::testing::TempDir() + "attributes_test_dir";
  const std::string file = dir + "/file.txt";
  std::filesystem::create_directories(dir);
  // Creates an empty file and closes it at once; only its existence matters.
  std::fclose(std::fopen(file.c_str(), "w"));

  EXPECT_EQ(GetFileAttributesW(com::Utf8ToUtf16(dir).c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            FILE_ATTRIBUTE_DIRECTORY);
  const DWORD attributes = GetFileAttributesW(com::Utf8ToUtf16(file).c_str());
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(PathFileExistsW(com::Utf8ToUtf16(file).c_str()), TRUE);

  const std::u16string missing = com::Utf8ToUtf16(dir + "/missing.txt");
  EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  // Read before another call can replace the thread's last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(PathFileExistsW(missing.c_str()), FALSE);
  EXPECT_EQ(PathFileExistsW(nullptr), FALSE);
  EXPECT_EQ(PathFileExistsW(u""), FALSE);
  std::filesystem::remove_all(dir);

  // Replaces the disk lookup, so a Windows path that does not exist here can be reported as
  // present. Once the source is removed, the same path is missing again.
  com::testing::SetFileAttributesSource([](std::u16string_view path) {
    return path == u"C:\\data\\network.mdb" ? FILE_ATTRIBUTE_NORMAL : INVALID_FILE_ATTRIBUTES;
  });
  EXPECT_EQ(PathFileExistsW(u"C:\\data\\network.mdb"), TRUE);
  EXPECT_EQ(PathFileExistsW(u"C:\\data\\other.mdb"), FALSE);
  com::testing::SetFileAttributesSource(nullptr);
  EXPECT_EQ(PathFileExistsW(u"C:\\data\\network.mdb"), FALSE);
}

TEST(Threads, HaveDistinctStableIds) {
  const DWORD mine = GetCurrentThreadId();
  EXPECT_EQ(GetCurrentThreadId(), mine);
  constexpr int kThreads = 8;
  std::vector<DWORD> ids(kThreads);
  std::vector<std::thread> threads;
  std::atomic<int> started{0};
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value, so each thread writes its own slot and the vector needs no
    // lock.
    threads.emplace_back([&, i] {
      ids[i] = GetCurrentThreadId();
      ++started;
      // Nobody finishes before all eight have started. The system may reuse the id of a finished
      // thread, which would make the ids look equal without an error.
      while (started < kThreads)
        std::this_thread::yield();  // all alive at once
    });
  }
  for (auto& thread : threads)
    thread.join();
  std::set<DWORD> distinct(ids.begin(), ids.end());
  distinct.insert(mine);
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads + 1));
}

TEST(Threads, LastErrorBelongsToTheThread) {
  SetLastError(42);
  // Starts at 1 so that the zero must come from the new thread, whose error begins clear although
  // this thread has set 42.
  DWORD seen = 1;
  std::thread([&] { seen = GetLastError(); }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastError(), 42u);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);  // the owner may enter again
  BOOL otherGotIn = TRUE;
  // The attempt has to come from another thread, because the owner itself would be let in again.
  std::thread([&] { otherGotIn = TryEnterCriticalSection(&section); }).join();
  EXPECT_EQ(otherGotIn, FALSE);
  LeaveCriticalSection(&section);
  std::thread([&] { otherGotIn = TryEnterCriticalSection(&section); }).join();
  EXPECT_EQ(otherGotIn, FALSE) << "one enter is still to be left";
  // The second leave matches the second enter; only now can other threads get in.
  LeaveCriticalSection(&section);

  // A plain variable guarded only by the section. Without exclusion, increments from the four
  // threads could be lost and the total would fall short of 4 * 10000.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(&section);
        ++counter;
        LeaveCriticalSection(&section);
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(counter, 40000);
  DeleteCriticalSection(&section);
}

TEST(Interlocked, CountsAtomically) {
  // Both calls return the value after the change, not the one before it.
  volatile LONG count = 0;
  EXPECT_EQ(InterlockedIncrement(&count), 1);
  EXPECT_EQ(InterlockedDecrement(&count), 0);
  EXPECT_EQ(InterlockedDecrement(&count), -1);
  count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        // Two up and one down add one per round, so 4 threads with 10000 rounds give 40000. A lost
        // update in either direction would change the total.
        InterlockedIncrement(&count);
        InterlockedIncrement(&count);
        InterlockedDecrement(&count);
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(count, 40000);
}

TEST(FloatingPoint, ResetClearsFlagsAndRestoresDefaults) {
  // Sets a rounding mode other than the default and raises two flags, so that the reset has
  // something to undo.
  fesetround(FE_UPWARD);
  feraiseexcept(FE_DIVBYZERO | FE_INEXACT);
  _fpreset();
  EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), 0);
  EXPECT_EQ(fegetround(), FE_TONEAREST);
}

}  // namespace
