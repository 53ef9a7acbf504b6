/*
 * Measures a step on the steady clock from construction and prints its lines; each progress line
 * restarts the wait that Due tests, so ticks in between print nothing.
 */
#include "progress.h"

#include <utility>

namespace host::transit {

Progress::Progress(std::string step, Clock::duration interval, std::FILE* out)
    : step_(std::move(step)), interval_(interval), out_(out), start_(Clock::now()), last_(start_) {}

double Progress::Seconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

void Progress::Tick(std::string_view work) {
  if (Due()) Print(work);
}

void Progress::Finish() {
  if (finished_) return;
  finished_ = true;
  // The process keeps the "C" locale, so the decimal point is always ".".
  std::fprintf(out_, "%s: done in %.3f s\n", step_.c_str(), Seconds());
  std::fflush(out_);
}

void Progress::Print(std::string_view work) {
  // The wait counts from this line, not from when it was due, so a late tick brings no burst.
  last_ = Clock::now();
  std::fprintf(out_, "%s: %.1f s%s%.*s\n", step_.c_str(), Seconds(), work.empty() ? "" : ", ",
               static_cast<int>(work.size()), work.data());
  std::fflush(out_);
}

std::string Megabytes(int64_t done, int64_t total) {
  constexpr int64_t kMegabyte = 1000 * 1000;
  // Whole megabytes, rounded down: 1500000 of 4200000 gives "1 of 4 MB".
  std::string text = std::to_string(done / kMegabyte);
  if (total >= 0) text += " of " + std::to_string(total / kMegabyte);
  return text + " MB";
}

}  // namespace host::transit
