#pragma once
// Readings of a process the benches measure, from /proc: CPU time, memory,
// open descriptors; and how it ended.

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "bench/bench_figures.h"

namespace bench {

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

}  // namespace bench
