#pragma once
// For tests: runs a program as a child process with a time limit. The child
// leads a process group of its own; when the limit passes, the whole group
// (a browser's helper processes too) is killed with SIGKILL, so a program
// that hangs fails its test instead of holding the suite.
//
//   int code = 0;
//   std::string out = RunChild({"chromium", "--version"}, folder, kLimit, code);
//   // code: the exit code, -signal, or kChildTimedOut
//
// Standard error is thrown away or goes to a file; standard output is read
// (RunChild) or thrown away too (StartChild with capture_output false). A
// program that behaves differently on a terminal runs on a new
// pseudo-terminal instead (StartChildOnTerminal; link libutil).

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace common::testing {

// The exit code of a child that was killed when its time ran out.
constexpr int kChildTimedOut = -1000;

struct Child {
  pid_t pid = -1;
  int output = -1;  // the read end of its standard output, or -1
};

// In a child after fork: runs `args` (args[0] is found on PATH) in `folder`;
// never returns (exit code 127 when it cannot).
[[noreturn]] inline void ExecInFolder(const std::vector<std::string>& args,
                                      const std::filesystem::path& folder) {
  if (::chdir(folder.c_str()) != 0) _exit(127);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  _exit(127);
}

// Starts `args` (args[0] is found on PATH) in `folder`, its standard error
// into `error_file` (created or emptied).
inline Child StartChild(const std::vector<std::string>& args, const std::filesystem::path& folder,
                        bool capture_output, const std::string& error_file = "/dev/null") {
  int pipe_fds[2] = {-1, -1};
  if (capture_output && ::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  std::fflush(nullptr);  // nothing buffered may be written twice
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_WRONLY);
    const int error = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(capture_output ? pipe_fds[1] : null, 1);
    ::dup2(error >= 0 ? error : null, 2);
    ExecInFolder(args, folder);
  }
  if (capture_output) ::close(pipe_fds[1]);
  if (pid < 0) {
    if (capture_output) ::close(pipe_fds[0]);
    return {};
  }
  ::setpgid(pid, pid);  // also here, so a kill right after the start reaches the group
  return {pid, capture_output ? pipe_fds[0] : -1};
}

// Starts `args` in `folder` with standard output and error on a new
// pseudo-terminal, whose other side is the child's `output` (it gives the
// terminal's CR LF line ends). The child leads a session of its own, and
// so a process group.
inline Child StartChildOnTerminal(const std::vector<std::string>& args,
                                  const std::filesystem::path& folder) {
  int terminal = -1;
  std::fflush(nullptr);
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) ExecInFolder(args, folder);
  if (pid < 0) return {};
  return {pid, terminal};
}

// Kills the child's process group and reaps the child.
inline void KillChild(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Waits for `child` until `deadline`, reading its output into `output`
// meanwhile; the exit code, -signal, or kChildTimedOut (the group killed).
inline int WaitForChild(const Child& child, std::chrono::steady_clock::time_point deadline,
                        std::string* output = nullptr) {
  using std::chrono::steady_clock;
  if (child.pid < 0) return 127;
  int fd = child.output;
  for (;;) {
    int status = 0;
    if (fd < 0) {
      const pid_t done = ::waitpid(child.pid, &status, WNOHANG);
      if (done == child.pid) {
        ::kill(-child.pid, SIGKILL);  // helpers it left behind
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) {
      if (fd >= 0) ::close(fd);
      KillChild(child.pid);
      return kChildTimedOut;
    }
    if (fd < 0) {
      ::usleep(5000);
      continue;
    }
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (output != nullptr) output->append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ::close(fd);
      fd = -1;  // end of output; the child itself may still run
    }
  }
}

// Runs `args` in `folder` for at most `limit`; its standard output, and in
// `exit_code` what WaitForChild returns.
inline std::string RunChild(const std::vector<std::string>& args, const std::filesystem::path& folder,
                            std::chrono::milliseconds limit, int& exit_code) {
  std::string output;
  const Child child = StartChild(args, folder, true);
  exit_code = WaitForChild(child, std::chrono::steady_clock::now() + limit, &output);
  return output;
}

}  // namespace common::testing
