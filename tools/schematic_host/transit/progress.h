// Progress of a long step (fetch, unpack, import), on standard error: while the
// step runs, a line at least every two seconds with the time so far and, where
// the caller knows it, the work done of the total; at its end, its time.
//
// Callers tick as often as they like (each tick only reads the clock) and build
// the text of their work only when a line is due.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace host::transit {

// Lines come once this has passed since the last one, which keeps the gap under
// two seconds for callers that tick at least twice a second.
inline constexpr std::chrono::milliseconds kLineInterval{1500};

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Progress(std::string step, Clock::duration interval = kLineInterval,
                    std::FILE* out = stderr);

  const std::string& Step() const { return step_; }
  double Seconds() const;

  // True when a line is due.
  bool Due() const { return Clock::now() - last_ >= interval_; }
  // Prints "<step>: <seconds> s[, <work>]" when a line is due.
  void Tick(std::string_view work = {});
  // Prints "<step>: done in <seconds> s" once, with the step's whole time.
  void Finish();

 private:
  void Print(std::string_view work);

  std::string step_;
  Clock::duration interval_;
  std::FILE* out_;
  Clock::time_point start_;
  Clock::time_point last_;
  bool finished_ = false;
};

// "<done> of <total> MB"; "<done> MB" when the total is not known (negative).
std::string Megabytes(int64_t done, int64_t total = -1);

}  // namespace host::transit
