// OutputOfChildProcess: runs work in a new process (a copy of this one made by
// fork) and hands back the text it produced, so that a test can read a file
// as a process that never held what was written in memory.
//
//   Close();
//   const std::string read = OutputOfChildProcess([&] { Reopen(); return Describe(); });
//
// The child ends with _exit as soon as the work returns; a child that does not
// end by itself that way gives "(child failed)".
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace orvo::testing {

inline std::string OutputOfChildProcess(const std::function<std::string()>& work) {
  int ends[2];
  if (pipe(ends) != 0) return "(no pipe)";
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return "(no child)";
  if (child == 0) {
    close(ends[0]);
    const std::string text = work();
    for (size_t written = 0; written < text.size();) {
      const ssize_t n = write(ends[1], text.data() + written, text.size() - written);
      if (n <= 0) _exit(2);
      written += static_cast<size_t>(n);
    }
    close(ends[1]);
    std::fflush(nullptr);
    _exit(0);
  }
  close(ends[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(ends[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "(child failed)";
  }
  return text;
}

}  // namespace orvo::testing
