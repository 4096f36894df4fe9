#pragma once
// What the relay benchmarks share: "fixrelay --headless" started in a scratch
// folder with a pseudo-terminal as its GPS receiver, the receiver's GGA + RMC
// pairs, TCP clients on the loopback interface, and readings of the relay's
// process from /proc.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/core/status.h"
#include "common/core/testing/temp_folder.h"
#include "relay/core/receiver_settings.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// The relay reads the receiver every kPollingDelayMs and drops a client
// whose unsent bytes pass kRelayQueueLimit.
constexpr int kPollingDelayMs = relay::kPollingDelayInitial_ms;
constexpr long kRelayQueueLimit = 64 * 1024;
// The time of day of the benches' first measured pair: 10:00:00.000 UTC.
constexpr long kFirstPairMs = 10L * 3600 * 1000;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
inline double Mb(long kib) { return kib / 1024.0; }
inline const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// ---- receiver output ------------------------------------------------------

// "$body*hh\r\n", hh the XOR of the body's bytes.
inline std::string Sentence(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// hhmmss.sss of a millisecond of the day.
inline std::string UtcField(long ms) {
  char text[16];
  std::snprintf(text, sizeof text, "%02ld%02ld%02ld.%03ld", ms / 3600000 % 24, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

// The millisecond of the day of "hhmmss.sss"; -1 for anything else.
inline long UtcFieldMs(std::string_view text) {
  if (text.size() != 10 || text[6] != '.') return -1;
  long digits[9];
  for (size_t i = 0, d = 0; i < text.size(); ++i) {
    if (i == 6) continue;
    if (text[i] < '0' || text[i] > '9') return -1;
    digits[d++] = text[i] - '0';
  }
  const long hours = digits[0] * 10 + digits[1];
  const long minutes = digits[2] * 10 + digits[3];
  const long seconds = digits[4] * 10 + digits[5];
  const long ms = digits[6] * 100 + digits[7] * 10 + digits[8];
  if (hours > 23 || minutes > 59 || seconds > 59) return -1;
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
}

// One receiver cycle: a fix with eight satellites at 22.4 knots.
inline std::string Pair(const std::string& utc) {
  return Sentence("GPGGA," + utc + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
         Sentence("GPRMC," + utc + ",A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
}

// A pseudo-terminal: the bench writes the master, the relay opens the slave
// by its path. The bench keeps a slave descriptor of its own, in raw mode,
// so that the line stays up whatever the relay does with its own.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string name;

  Pty() = default;
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  common::Status Open() {
    char path[256] = {};
    if (::openpty(&master, &slave, path, nullptr, nullptr) != 0) {
      return common::Status::IoError(std::string("openpty: ") + std::strerror(errno));
    }
    name = path;
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    return common::Status::Ok();
  }
  // Reads and drops what the relay wrote to the receiver (its init command).
  void Drain() const {
    char scrap[256];
    while (::read(master, scrap, sizeof scrap) > 0) {
    }
  }
  ~Pty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
};

// ---- the relay process ----------------------------------------------------

struct StderrLine {
  Clock::time_point at;
  std::string text;
};

// "exit 0", "exit 3", "killed by signal 11 (Segmentation fault)".
inline std::string DescribeWaitStatus(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    return "killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")" +
           (WCOREDUMP(status) ? ", core dumped" : "");
  }
  return "wait status " + std::to_string(status);
}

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

// The CPU time of a process, in seconds: the run time the scheduler counted
// for each of its threads, in nanoseconds (/proc/PID/task/*/schedstat), or,
// where the kernel keeps no such count, utime + stime in clock ticks.
inline double CpuSeconds(pid_t pid) {
  const std::string folder = "/proc/" + std::to_string(pid);
  if (DIR* tasks = ::opendir((folder + "/task").c_str())) {
    double seconds = 0;
    bool counted = false;
    while (const dirent* entry = ::readdir(tasks)) {
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
      std::ifstream in(folder + "/task/" + entry->d_name + "/schedstat");
      unsigned long long run_ns = 0;
      if (in >> run_ns) {
        seconds += static_cast<double>(run_ns) / 1e9;
        counted = true;
      }
    }
    ::closedir(tasks);
    if (counted) return seconds;
  }
  std::ifstream in(folder + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::atol(field.c_str());
    if (number == 15) stime = std::atol(field.c_str());
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A "VmHWM:"-like value of /proc/<pid>/status in KiB; -1 when absent.
inline long StatusKib(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  }
  return -1;
}

// What a process used over a stretch of a bench.
struct ProcessUsage {
  double wall_s = 0;
  double cpu_s = 0;   // its CPU time in that stretch
  long hwm_kib = 0;   // its peak resident memory at the end
};

// Measures process `pid` from construction to Stop().
class UsageMeter {
 public:
  explicit UsageMeter(pid_t pid) : pid_(pid), cpu_start_s_(CpuSeconds(pid)), start_(Clock::now()) {}
  Clock::time_point start() const { return start_; }
  ProcessUsage Stop() const {
    ProcessUsage usage;
    usage.wall_s = Seconds(Clock::now() - start_);
    usage.cpu_s = CpuSeconds(pid_) - cpu_start_s_;
    usage.hwm_kib = StatusKib(pid_, "VmHWM");
    return usage;
  }

 private:
  pid_t pid_;
  double cpu_start_s_;
  Clock::time_point start_;
};

// The open descriptors of a process and what each refers to
// ("socket:[123]", "/dev/pts/3", "anon_inode:[eventfd]"); empty when the
// process is gone.
inline std::map<int, std::string> OpenDescriptors(pid_t pid) {
  std::map<int, std::string> fds;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return fds;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char target[512];
    const ssize_t n = ::readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    fds[std::atoi(entry->d_name)] = n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
  }
  ::closedir(dir);
  return fds;
}

// ---- the relay in a scratch folder ----------------------------------------

// fixrelay from --fixrelay (`given`), else $FIXRELAY, else `built_here`.
inline std::string FindRelay(const std::string& given, const char* built_here) {
  if (!given.empty()) return given;
  if (const char* env = std::getenv("FIXRELAY"); env != nullptr && *env != '\0') return env;
  return built_here;
}

// A TCP port of the loopback interface that nobody listens on just now
// (another program may take it before it is used).
inline uint16_t UnusedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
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

// ---- clients ---------------------------------------------------------------

// A TCP connection of a client to 127.0.0.1.
struct LoopbackConnection {
  int fd = -1;
  uint16_t local_port = 0;
  bool connected = false;  // false: still on its way (poll for POLLOUT, then SocketError)
};

// A client's TCP socket, SO_RCVBUF `receive_buffer` and TCP_MAXSEG
// `segment` set where > 0; `flags` as for socket(2)'s type.
inline common::StatusOr<int> ClientSocket(int flags, int receive_buffer, int segment) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  if (fd < 0) return common::Status::IoError(std::string("socket: ") + std::strerror(errno));
  if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  if (segment > 0) ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
  return fd;
}

// Connects `fd` to 127.0.0.1:`port`: the connection, established or, on a
// non-blocking socket, on its way; the error (and `fd` closed) when the
// connect failed at once.
inline common::StatusOr<LoopbackConnection> ConnectLoopback(int fd, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (result != 0 && errno != EINPROGRESS) {
    const int error = errno;
    ::close(fd);
    return common::Status::IoError(std::string("connect: ") + std::strerror(error));
  }
  sockaddr_in mine{};
  socklen_t size = sizeof mine;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &size);
  return LoopbackConnection{fd, ntohs(mine.sin_port), result == 0};
}

// A TCP connection to 127.0.0.1:`port`, established and non-blocking from
// then on, with SO_RCVBUF set first when `receive_buffer` > 0.
inline common::StatusOr<LoopbackConnection> ConnectTo(uint16_t port, int receive_buffer = 0) {
  const common::StatusOr<int> fd = ClientSocket(0, receive_buffer, 0);
  if (!fd.ok()) return fd.status();
  common::StatusOr<LoopbackConnection> connection = ConnectLoopback(*fd, port);
  if (connection.ok()) ::fcntl(*fd, F_SETFL, ::fcntl(*fd, F_GETFL) | O_NONBLOCK);
  return connection;
}

// A non-blocking TCP connection to 127.0.0.1:`port` begun (or, on the
// loopback interface, at times made at once); the socket options as for
// ClientSocket.
inline common::StatusOr<LoopbackConnection> StartConnect(uint16_t port, int receive_buffer = 0,
                                                         int segment = 0) {
  const common::StatusOr<int> fd = ClientSocket(SOCK_NONBLOCK, receive_buffer, segment);
  if (!fd.ok()) return fd.status();
  return ConnectLoopback(*fd, port);
}

// The pending error of a socket (SO_ERROR), 0 for none: for a connection
// StartConnect began, once poll says it is writable, 0 when it is made.
inline int SocketError(int fd) {
  int error = 0;
  socklen_t size = sizeof error;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
  return error;
}

// Receives what `fd` has, without waiting, and hands each complete line
// (cut at `line_end`, which is not passed on) to `on_line` with the time its
// bytes came; the rest of a line waits in `pending`. Returns the bytes
// received; sets `closed` once the peer has closed or the connection failed.
inline long ReceiveLines(int fd, std::string_view line_end, std::string& pending, bool& closed,
                         const std::function<void(std::string_view, Clock::time_point)>& on_line) {
  char buffer[16384];
  long received = 0;
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      closed = true;
      return received;
    }
    if (n < 0) return received;
    const Clock::time_point now = Clock::now();
    received += n;
    pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end; (end = pending.find(line_end, start)) != std::string::npos;
         start = end + line_end.size()) {
      on_line(std::string_view(pending.data() + start, end - start), now);
    }
    pending.erase(0, start);
  }
}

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
