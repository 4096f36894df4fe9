#pragma once
// A program measured as a child process: wall time and the child's own peak
// resident memory. The child is started by the suite's one helper
// (common/core/testing/child_process.h): in a folder of its own, its output
// thrown away. Unlike a test, a bench waits without a time limit, since how
// long the run takes is the figure.

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/core/testing/child_process.h"

namespace bench {

struct MeasuredRun {
  double seconds = 0;
  long peak_rss_kib = 0;
  int exit_code = -1;  // -1: killed by a signal, or never started
};

// Runs `args` (args[0] is the program) in `folder` and waits for it.
inline MeasuredRun MeasureRun(const std::vector<std::string>& args, const std::filesystem::path& folder) {
  MeasuredRun run;
  const auto start = std::chrono::steady_clock::now();
  const common::testing::Child child = common::testing::StartChild(args, folder, false);
  if (child.pid < 0) return run;
  int status = 0;
  struct rusage usage {};
  while (::wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_rss_kib = usage.ru_maxrss;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The run of median time among `runs` (an odd number of them).
inline MeasuredRun MedianRun(std::vector<MeasuredRun> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const MeasuredRun& a, const MeasuredRun& b) { return a.seconds < b.seconds; });
  return runs[runs.size() / 2];
}

// The median of `count` runs of `args` in `folder`; `before_each` runs
// before each (to clear what the run before left, say).
inline MeasuredRun MedianOfRuns(int count, const std::vector<std::string>& args, const std::filesystem::path& folder,
                                const std::function<void()>& before_each) {
  std::vector<MeasuredRun> runs;
  for (int i = 0; i < count; ++i) {
    before_each();
    runs.push_back(MeasureRun(args, folder));
  }
  return MedianRun(runs);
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

}  // namespace bench
