#pragma once
// What the relay benchmarks share: "fixrelay --headless" started in a scratch
// folder with a pseudo-terminal as its GPS receiver (bench/receiver_pty.h),
// and the schedule that writes the receiver's pairs while the clients
// (bench/loopback_client.h) read. Readings of the relay's process are in
// bench/process_readings.h.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/loopback_client.h"
#include "bench/process_readings.h"
#include "bench/receiver_pty.h"
#include "common/core/status.h"
#include "common/core/testing/temp_folder.h"
#include "relay/core/receiver_settings.h"

namespace bench {

// The relay reads the receiver every kPollingDelayMs and drops a client
// whose unsent bytes pass kRelayQueueLimit.
constexpr int kPollingDelayMs = relay::kPollingDelayInitial_ms;
constexpr long kRelayQueueLimit = 64 * 1024;

// ---- the relay process ----------------------------------------------------

struct StderrLine {
  Clock::time_point at;
  std::string text;
};

// Starts `args` (args[0] a path) as a server under measure: standard input
// and output on /dev/null, standard error to `stderr_fd` (-1: /dev/null),
// LC_ALL=C (a decimal point, whatever the caller's locale). It gets SIGTERM
// when the bench ends, so a bench that is killed leaves no server behind,
// and stays in the bench's process group, so Ctrl-C reaches it too. Its
// pid, or the error of fork().
inline common::StatusOr<pid_t> StartServer(const std::vector<std::string>& args, int stderr_fd) {
  std::fflush(nullptr);  // nothing buffered may be written twice
  const pid_t pid = ::fork();
  if (pid < 0) return common::Status::IoError(std::string("fork: ") + std::strerror(errno));
  if (pid > 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
  }
  ::dup2(stderr_fd >= 0 ? stderr_fd : null, 2);
  ::setenv("LC_ALL", "C", 1);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  std::fprintf(stderr, "%s: cannot run: %s\n", args[0].c_str(), std::strerror(errno));
  _exit(127);
}

class RelayProcess {
 public:
  RelayProcess() = default;
  RelayProcess(const RelayProcess&) = delete;
  RelayProcess& operator=(const RelayProcess&) = delete;
  ~RelayProcess() { Stop(); }

  common::Status Start(const std::string& program, const std::string& config, const std::string& log_dir) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
      return common::Status::IoError(std::string("pipe: ") + std::strerror(errno));
    }
    const common::StatusOr<pid_t> pid =
        StartServer({program, "--headless", "--config", config, "--log-dir", log_dir}, pipe_fds[1]);
    if (!pid.ok()) {
      ::close(pipe_fds[0]);
      ::close(pipe_fds[1]);
      return pid.status();
    }
    pid_ = *pid;
    ::close(pipe_fds[1]);
    err_fd_ = pipe_fds[0];
    ::fcntl(err_fd_, F_SETFL, ::fcntl(err_fd_, F_GETFL) | O_NONBLOCK);
    return common::Status::Ok();
  }

  pid_t pid() const { return pid_; }
  int stderr_fd() const { return err_fd_; }
  const std::vector<StderrLine>& lines() const { return lines_; }
  // Hands over the lines read so far; later ones collect anew.
  std::vector<StderrLine> TakeLines() { return std::exchange(lines_, {}); }

  // Takes what the relay wrote to standard error so far.
  void ReadStderr() {
    if (err_fd_ < 0) return;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(err_fd_, buffer, sizeof buffer);
      if (n <= 0) {
        if (n == 0) {
          ::close(err_fd_);
          err_fd_ = -1;
        }
        break;
      }
      partial_.append(buffer, static_cast<size_t>(n));
    }
    const Clock::time_point now = Clock::now();
    size_t start = 0;
    for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
      lines_.push_back({now, partial_.substr(start, end - start)});
    }
    partial_.erase(0, start);
  }

  // Waits for a line `found` accepts, reading standard error; nullopt when
  // none came within `limit` or the relay ended.
  std::optional<std::string> WaitForLine(const std::function<bool(const std::string&)>& found,
                                         Clock::duration limit, size_t from = 0) {
    const Clock::time_point end = Clock::now() + limit;
    for (;;) {
      for (size_t i = from; i < lines_.size(); ++i) {
        if (found(lines_[i].text)) return lines_[i].text;
      }
      from = lines_.size();
      if (err_fd_ < 0 || Clock::now() >= end) return std::nullopt;
      pollfd p{err_fd_, POLLIN, 0};
      ::poll(&p, 1, 20);
      ReadStderr();
    }
  }

  bool Signal(int signal) const { return pid_ > 0 && ::kill(pid_, signal) == 0; }

  // The wait status once the relay has ended (it is reaped then); nullopt
  // while it runs.
  std::optional<int> Ended() {
    if (pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        status_ = status;
      }
    }
    return status_;
  }

  // Waits up to `limit` for the relay to end; its wait status, or nullopt.
  std::optional<int> WaitForEnd(Clock::duration limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!Ended() && Clock::now() < end) {
      ReadStderr();
      ::usleep(10000);
    }
    return Ended();
  }

  // SIGTERM, then SIGKILL after 5 s. Returns the wait status (also when the
  // relay had ended before), nullopt when it was never started.
  std::optional<int> Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      if (!WaitForEnd(std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        status_ = status;
      }
    }
    ReadStderr();
    if (err_fd_ >= 0) ::close(err_fd_);
    err_fd_ = -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  int err_fd_ = -1;
  std::string partial_;
  std::vector<StderrLine> lines_;
};

// ---- the relay in a scratch folder ----------------------------------------

// fixrelay from --fixrelay (`given`), else $FIXRELAY, else `built_here`.
inline std::string FindRelay(const std::string& given, const char* built_here) {
  if (!given.empty()) return given;
  if (const char* env = std::getenv("FIXRELAY"); env != nullptr && *env != '\0') return env;
  return built_here;
}

// A scratch folder with monitor.ini (record mode, any free TCP port, the
// JSON port on or off), a pseudo-terminal linked in as the receiver, and
// "fixrelay --headless" running on them. Everything goes when this goes:
// the relay is stopped, the pty closed, the folder removed.
//
// The record port is "ipport=0", the one the system picks, as the relay's
// "listening on TCP port N" line names it. The JSON port has no such
// setting ("jsonport=0" is none), so the rig names an unused one and takes
// the port from the relay's "listening for JSON clients on ... port N";
// should another program have taken it meanwhile, the relay says so and the
// rig starts it again on another, up to kJsonAttempts times.
class RelayRig {
 public:
  static constexpr auto kStartTimeout = std::chrono::seconds(10);
  static constexpr int kJsonAttempts = 5;

  common::Status Start(const std::string& program, bool json = false) {
    if (common::Status opened = pty_.Open(); !opened.ok()) return opened;
    const std::string device = folder_.File("ttyGPS");
    std::filesystem::create_symlink(pty_.name, device);
    for (int attempt = 1;; ++attempt) {
      bool port_taken = false;
      common::Status started = StartRelay(program, device, json ? UnusedLoopbackPort() : 0, port_taken);
      if (started.ok() || !port_taken || attempt == kJsonAttempts) return started;
    }
  }

  RelayProcess& relay() { return *relay_; }
  const Pty& pty() const { return pty_; }
  uint16_t port() const { return port_; }
  uint16_t json_port() const { return json_port_; }  // 0: none

 private:
  // The relay started on `device`; `port_taken` when it failed because
  // another program listens on `json_port`.
  common::Status StartRelay(const std::string& program, const std::string& device, uint16_t json_port,
                            bool& port_taken) {
    const std::string config = folder_.File("monitor.ini");
    {
      std::ofstream ini(config, std::ios::binary);
      ini << "[gpsd]\r\ndevice=" << device << "\r\nipport=0\r\nrawmode=no\r\njsonport=" << json_port
          << "\r\n";
    }
    relay_.emplace();  // a relay of an attempt before is stopped first
    if (common::Status started = relay_->Start(program, config, folder_.path().string()); !started.ok()) {
      return started;
    }
    const auto listening = relay_->WaitForLine(
        [](const std::string& l) { return l.find("listening on TCP port ") != std::string::npos; },
        kStartTimeout);
    if (!listening) {
      std::string said = "fixrelay did not start listening; it said:";
      for (const StderrLine& l : relay_->lines()) said += "\n  " + l.text;
      return common::Status::IoError(said);
    }
    for (const StderrLine& l : relay_->lines()) {
      if (l.text.find("receiver") != std::string::npos && l.text.find("not open") != std::string::npos) {
        return common::Status::IoError("the relay did not open the pseudo-terminal: " + l.text);
      }
    }
    port_ = static_cast<uint16_t>(
        std::atoi(listening->c_str() + listening->find("TCP port ") + std::strlen("TCP port ")));
    if (json_port == 0) return common::Status::Ok();
    const auto json = relay_->WaitForLine(
        [](const std::string& l) { return l.find("for JSON clients on ") != std::string::npos; },
        kStartTimeout);
    if (!json || json->find("listening for JSON clients on ") == std::string::npos) {
      port_taken = json && json->find("in use") != std::string::npos;
      return common::Status::IoError(json ? *json : "fixrelay did not say whether it listens for JSON clients");
    }
    json_port_ = static_cast<uint16_t>(std::atoi(json->c_str() + json->rfind(" port ") + std::strlen(" port ")));
    return common::Status::Ok();
  }

  // Destroyed in reverse: the relay stops before its pty and folder go.
  common::testing::TempFolder folder_;
  Pty pty_;
  std::optional<RelayProcess> relay_;
  uint16_t port_ = 0;
  uint16_t json_port_ = 0;
};

// ---- the schedule -----------------------------------------------------------

// Waits in ppoll on `fds` until one is ready or `wake` has come; ppoll's
// result.
inline int PollUntil(std::vector<pollfd>& fds, Clock::time_point wake) {
  const auto wait_ns = std::max<long long>(
      0, std::chrono::duration_cast<std::chrono::nanoseconds>(wake - Clock::now()).count());
  timespec timeout{static_cast<time_t>(wait_ns / 1000000000), static_cast<long>(wait_ns % 1000000000)};
  return ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
}

// The bench's schedule: calls `write(k)` for k = 0 .. count - 1 as soon as
// `due(k)` has come, then lets `drain` pass. Meanwhile it waits in ppoll on
// `fds` and calls `on_ready` whenever one of them is ready (their revents
// set). False as soon as a write returns false.
inline bool WriteOnSchedule(int count, const std::function<Clock::time_point(int)>& due,
                            const std::function<bool(int)>& write, Clock::duration drain,
                            std::vector<pollfd>& fds, const std::function<void()>& on_ready) {
  int next = 0;
  Clock::time_point drain_end{};
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (next < count && now >= due(next)) {
      if (!write(next)) return false;
      if (++next == count) drain_end = Clock::now() + drain;
      continue;
    }
    if (next == count && now >= drain_end) return true;
    if (PollUntil(fds, next < count ? due(next) : drain_end) > 0) on_ready();
  }
}

}  // namespace bench
