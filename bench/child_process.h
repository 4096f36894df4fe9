#pragma once
// Runs a program as a child process and measures it: wall time and the
// child's own peak resident memory.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct ChildRun {
  double seconds = 0;
  long peak_rss_kib = 0;
  int exit_code = -1;
};

// Runs `args` (args[0] is the program) in `folder` with stdout and stderr
// sent to /dev/null, and waits for it.
inline ChildRun RunChild(const std::vector<std::string>& args, const std::string& folder) {
  ChildRun run;
  std::fflush(nullptr);  // nothing buffered may be written twice
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) _exit(127);
    std::FILE* null = std::fopen("/dev/null", "w");
    if (null) {
      ::dup2(::fileno(null), 1);
      ::dup2(::fileno(null), 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_rss_kib = usage.ru_maxrss;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The run of median time among `runs` (an odd number of them).
inline ChildRun MedianRun(std::vector<ChildRun> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const ChildRun& a, const ChildRun& b) { return a.seconds < b.seconds; });
  return runs[runs.size() / 2];
}

// The daviderez program to measure: the DAVIDEREZ environment variable as an
// absolute path, since the child starts in a folder of its own. Without it,
// prints `usage` and ends the benchmark with status 2.
inline std::string DaviderezProgram(const char* usage) {
  const char* program = std::getenv("DAVIDEREZ");
  if (program == nullptr) {
    std::fprintf(stderr, "usage: %s\n", usage);
    std::exit(2);
  }
  return std::filesystem::absolute(program).string();
}

// A fresh scratch folder under /tmp.
inline std::string MakeScratchFolder(const char* name) {
  std::string templ = std::string("/tmp/") + name + "-XXXXXX";
  return ::mkdtemp(templ.data());
}

}  // namespace bench
