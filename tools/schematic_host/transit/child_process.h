// The programs the data path runs (npm, gzip, unzip): started from a list of
// arguments, never through a shell, with an empty standard input. Their output
// goes to a log file, or their standard output into a pipe that the caller reads.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "progress.h"
#include "status.h"

namespace host::transit {

class ChildProcess {
 public:
  ChildProcess() = default;
  // A child still running is killed and waited for.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `arguments[0]`, found on PATH, with both output streams into `log`.
  Status Start(const std::vector<std::string>& arguments, const std::filesystem::path& log);
  // As Start, with the standard output into a pipe read through Read.
  Status StartPiped(const std::vector<std::string>& arguments, const std::filesystem::path& log);

  // Up to `size` bytes of the standard output: 0 at its end, -1 on a failure.
  ssize_t Read(char* buffer, size_t size);

  // Waits for the child to end, ticking `progress` ten times a second with the
  // text `work` gives (when given). Fails, with the first line of the log, unless
  // the child exited with status 0.
  Status Wait(Progress& progress, const std::function<std::string()>& work = {});
  // Waits without progress.
  Status Wait();

 private:
  Status Spawn(const std::vector<std::string>& arguments, const std::filesystem::path& log,
               bool piped);
  Status Outcome(int waitStatus) const;

  pid_t pid_ = -1;
  int pipe_ = -1;
  std::string program_;
  std::filesystem::path log_;
};

// The first line of a text file that holds something, at most 300 bytes of it;
// empty when there is none. The programs run here say what failed first and
// add the details after it.
std::string FirstLineOf(const std::filesystem::path& file);

}  // namespace host::transit
