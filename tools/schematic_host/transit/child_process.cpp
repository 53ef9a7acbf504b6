/*
 * Runs a program through posix_spawnp and turns its end into a Status. Start and StartPiped share
 * Spawn, which sets pid_ and, for a pipe, pipe_; a Wait reaps the child, sets pid_ back to -1 and
 * has Outcome word the result. With a pipe the caller must read to the end before it waits, since
 * a child facing a full pipe blocks and would not end.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace host::transit {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);

// posix_spawn's file actions, released on every path.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

std::string ErrorText(int error) {
  return std::strerror(error);
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pipe_ >= 0) close(pipe_);
  if (pid_ > 0) {
    // SIGKILL cannot be caught, so the wait below comes to an end; without that wait the child
    // would stay a zombie.
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

Status ChildProcess::Start(const std::vector<std::string>& arguments,
                           const std::filesystem::path& log) {
  return Spawn(arguments, log, false);
}

Status ChildProcess::StartPiped(const std::vector<std::string>& arguments,
                                const std::filesystem::path& log) {
  return Spawn(arguments, log, true);
}

Status ChildProcess::Spawn(const std::vector<std::string>& arguments,
                           const std::filesystem::path& log, bool piped) {
  if (arguments.empty() || pid_ > 0) return Status::Failed("no program to start");
  program_ = arguments.front();
  log_ = log;
  FileActions actions;
  int ends[2] = {-1, -1};
  // Close-on-exec keeps the pipe's own descriptors out of children, which could otherwise hold the
  // write end open and hide the end of the output.
  if (piped && pipe2(ends, O_CLOEXEC) != 0) {
    return Status::Failed(program_ + " cannot be started: " + ErrorText(errno));
  }
  posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (piped) {
    posix_spawn_file_actions_adddup2(actions.Get(), ends[1], STDOUT_FILENO);
  } else {
    // File actions run in the order they were added, so the log is already open as standard error;
    // one shared file offset keeps the two streams from overwriting each other.
    posix_spawn_file_actions_adddup2(actions.Get(), STDERR_FILENO, STDOUT_FILENO);
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int error = posix_spawnp(&pid_, argv[0], actions.Get(), nullptr, argv.data(), environ);
  if (piped) {
    // While this process held the write end, Read would never see the end of the output.
    close(ends[1]);
    pipe_ = ends[0];
  }
  if (error != 0) {
    // A failed spawn leaves the pid unspecified, and the destructor would send a signal to a
    // positive one.
    pid_ = -1;
    return Status::Failed(program_ + " cannot be started: " + ErrorText(error));
  }
  return Status::Ok();
}

ssize_t ChildProcess::Read(char* buffer, size_t size) {
  if (pipe_ < 0) return -1;
  for (;;) {
    const ssize_t got = read(pipe_, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

Status ChildProcess::Wait(Progress& progress, const std::function<std::string()>& work) {
  if (pid_ <= 0) return Status::Failed("no program is running");
  for (;;) {
    int status = 0;
    // Gives 0 while the child still runs, which passes both checks and leads to the tick and the
    // pause.
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      pid_ = -1;
      return Outcome(status);
    }
    if (ended < 0 && errno != EINTR) {
      pid_ = -1;
      return Status::Failed(program_ + " cannot be waited for: " + ErrorText(errno));
    }
    if (progress.Due()) progress.Tick(work ? work() : std::string());
    std::this_thread::sleep_for(kPollInterval);
  }
}

Status ChildProcess::Wait() {
  if (pid_ <= 0) return Status::Failed("no program is running");
  int status = 0;
  pid_t ended = -1;
  do {
    ended = waitpid(pid_, &status, 0);
  } while (ended < 0 && errno == EINTR);
  pid_ = -1;
  if (ended < 0) return Status::Failed(program_ + " cannot be waited for: " + ErrorText(errno));
  return Outcome(status);
}

Status ChildProcess::Outcome(int waitStatus) const {
  if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) return Status::Ok();
  std::string message = program_;
  if (WIFEXITED(waitStatus)) {
    message += " exited with status " + std::to_string(WEXITSTATUS(waitStatus));
  } else {
    // Both waits ask only for children that ended, so one that did not exit was killed by a
    // signal.
    message += " was stopped by signal " + std::to_string(WTERMSIG(waitStatus));
  }
  const std::string first = FirstLineOf(log_);
  if (!first.empty()) message += ": " + first;
  return Status::Failed(message);
}

std::string FirstLineOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    constexpr size_t kLongest = 300;
    if (line.size() > kLongest) line.resize(kLongest);
    return line;
  }
  return {};
}

}  // namespace host::transit
