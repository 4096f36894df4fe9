// "daviderez track" on a terminal ends with a table of the records per
// colour class; with its output going elsewhere (a file, a pipe: the
// command-line cases) it prints the status line alone.
//
// Runs the daviderez built beside this test, or the one DAVIDEREZ names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/core/testing/child_process.h"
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
  std::vector<std::string> command = {Program()};
  command.insert(command.end(), args.begin(), args.end());
  const common::testing::Child child = common::testing::StartChildOnTerminal(command, folder);
  if (child.pid < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    return {};
  }
  // A run takes well under a second; one that hangs is killed. The
  // terminal's side reads EIO once the program has ended and closed its own.
  std::string output;
  exit_code = common::testing::WaitForChild(
      child, std::chrono::steady_clock::now() + std::chrono::minutes(1), &output);
  if (exit_code == common::testing::kChildTimedOut)
    ADD_FAILURE() << "the program still ran after a minute: killed";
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
