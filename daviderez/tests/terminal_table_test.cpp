// "daviderez track" on a terminal ends with a table of the records per
// colour class; with its output going elsewhere (a file, a pipe: the
// command-line cases) it prints the status line alone.
//
// Runs the daviderez built beside this test, or the one DAVIDEREZ names.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/core/testing/temp_folder.h"

namespace daviderez {
namespace {

namespace fs = std::filesystem;
using common::testing::TempFolder;
using common::testing::WriteBytes;

std::string Program() {
  const char* given = std::getenv("DAVIDEREZ");
  return given != nullptr ? given : DAVIDEREZ_PATH;
}

// Runs the program in `folder` with standard output and error on a new
// pseudo-terminal; what it wrote there, line ends as the program wrote them.
std::string RunOnATerminal(const std::vector<std::string>& args, const fs::path& folder, int& exit_code) {
  int terminal = -1;
  std::fflush(nullptr);
  pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    return {};
  }
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    std::string program = Program();
    argv.push_back(program.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  std::string output;
  char buffer[4096];
  // A run takes well under a second; one that hangs is killed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{terminal, POLLIN, 0};
    const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      ADD_FAILURE() << "the program still ran after a minute: killed";
      ::kill(pid, SIGKILL);
      break;
    }
    ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has ended and closed its side
    }
  }
  ::close(terminal);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The terminal turns every LF into CR LF.
  output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
  return output;
}

TEST(TerminalTableTest, TrackRunOnATerminalEndsWithRecordsPerClass) {
  TempFolder folder;
  // RxLev 85, 78, 78, 60 and 78 with a position that is no number: classes
  // 1, 2, 2, 5 and 2; class 5 has no colour here, so its record is not
  // written and not counted, while the last one is written as it stands.
  std::string log;
  int i = 0;
  for (const char* level : {"85", "78", "78", "60"})
    log += "T1 0 x E10," + std::to_string(100 + 10 * i++) + " N53,5 x x 26202 " + level + " 3\r\n";
  log += "T1 0 x E10,1x N53,5 x x 26202 78 3\r\n";
  WriteBytes(folder.File("trace_covsm.log"), log);
  int exit_code = -1;
  std::string shown = RunOnATerminal({"track", "--colours", "5,6,3,9,0,4,1"}, folder.path(), exit_code);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(shown,
            "4 / 1\n"
            "\n"
            "class  values             colour  records\n"
            "    1  below -80 dBm      black         1\n"
            "    2  -80 to -75 dBm     white         3\n"
            "    3  -74 to -69 dBm     blue          0\n"
            "    4  -68 to -63 dBm     cyan          0\n"
            "    5  -62 to -57 dBm     none          0\n"
            "    6  -56 to -51 dBm     yellow        0\n"
            "    7  -50 dBm and above  red           0\n"
            "       total                            4\n");
}

}  // namespace
}  // namespace daviderez
