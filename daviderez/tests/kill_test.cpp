// Batch runs killed with SIGKILL at random moments: every overlay they leave
// must load whole (its old version or its complete new one, never a torn
// section or a count that does not match), and a run after them must succeed
// with consistent counts.
//
// Runs the daviderez built beside this test, or the one DAVIDEREZ names.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/core/ini_document.h"
#include "common/core/testing/child_process.h"
#include "common/core/testing/temp_folder.h"

namespace daviderez {
namespace {

namespace fs = std::filesystem;
using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;

std::string Program() {
  const char* given = std::getenv("DAVIDEREZ");
  return given != nullptr ? given : DAVIDEREZ_PATH;
}

// A whole run takes well under a second; one that hangs is killed.
constexpr std::chrono::seconds kRunLimit{60};

// Starts the program in `folder` with its output thrown away.
pid_t Start(std::vector<std::string> args, const fs::path& folder) {
  args.insert(args.begin(), Program());
  return common::testing::StartChild(args, folder, false).pid;
}

// The exit code, -signal, or common::testing::kChildTimedOut.
int Wait(pid_t pid) {
  return common::testing::WaitForChild({pid}, std::chrono::steady_clock::now() + kRunLimit);
}

int RunToEnd(const std::vector<std::string>& args, const fs::path& folder) {
  return Wait(Start(args, folder));
}

// Every *.ovl of `folder` is an INI text of whole symbol sections numbered
// from 1 without gaps, then "Overlay" with their count.
void ExpectWholeOverlays(const fs::path& folder) {
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".ovl") continue;
    ++files;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    const std::string bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\r\n\r\n") << "torn at the end";
    common::IniDocument overlay;
    ASSERT_TRUE(overlay.Load(path).ok());
    EXPECT_EQ(overlay.NotIniReason(), "");
    const std::vector<std::string> names = overlay.SectionNames();
    ASSERT_FALSE(names.empty());
    ASSERT_EQ(names.back(), "Overlay");
    EXPECT_EQ(overlay.ReadInteger("Overlay", "Symbols", -1), static_cast<int>(names.size()) - 1);
    for (size_t i = 0; i + 1 < names.size(); ++i) {
      ASSERT_EQ(names[i], "Symbol " + std::to_string(i + 1));
      const std::string typ = overlay.ReadString(names[i], "Typ", "");
      // The last key of each template is there: the section is whole.
      if (typ == "6") {
        EXPECT_NE(overlay.ReadString(names[i], "YKoord", ""), "") << names[i];
      } else {
        EXPECT_EQ(typ, "2") << names[i];
        EXPECT_NE(overlay.ReadString(names[i], "Text", "\x01"), "\x01") << names[i];
      }
    }
  }
  EXPECT_GT(files, 0);
}

struct Job {
  const char* name;
  std::vector<std::string> args;
  void (*write_input)(const fs::path& folder);
};

// 5,000 sites in 8 regions, three cells each.
void WriteSiteList(const fs::path& folder) {
  std::string text;
  char line[160];
  for (int i = 0; i < 5000; ++i) {
    const int easting = 3500000 + (i * 37) % 200000;
    const int northing = 5300000 + (i * 53) % 600000;
    std::snprintf(line, sizeof line,
                  "[R%02dX%06d]\r\nCellA=%07d%07d\r\nCellB=%07d%07d\r\nCellC=%07d%07d\r\n", i % 8,
                  i, easting, northing, easting + 400, northing - 200, easting + 150,
                  northing + 350);
    text += line;
  }
  WriteBytes((folder / "trace_dozo221.log").string(), text);
}

// 30,000 measurements, every third with a note.
void WriteMeasurementLog(const fs::path& folder) {
  std::string text;
  char line[160];
  for (int i = 0; i < 30000; ++i) {
    std::snprintf(line, sizeof line, "K1 12:00:00 3D E9,%06d N53,%06d x x 26202 %d 3%s\r\n",
                  100000 + i, 500000 + (i * 7) % 400000, 40 + i % 60, i % 3 == 0 ? " B 96" : "");
    text += line;
  }
  WriteBytes((folder / "trace_covsm.log").string(), text);
}

const Job kJobs[] = {
    {"sites per region, detailed", {"sites", "--mode", "3"}, WriteSiteList},
    {"track", {"track", "--max-symbols", "1000"}, WriteMeasurementLog},
};

TEST(KilledRunTest, EveryOverlayStaysWholeAndTheNextRunSucceeds) {
  constexpr int kKillsPerJob = 20;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  ASSERT_TRUE(fs::exists(Program())) << Program();
  // Every replaced file waits for the disk; in memory the runs are many
  // times faster, and what is checked does not depend on the file system.
  if (::access("/dev/shm", W_OK) == 0) ::setenv("TMPDIR", "/dev/shm", 1);

  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.name);
    // A folder after one complete run: the old versions a killed run may leave.
    TempFolder before;
    job.write_input(before.path());
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunToEnd(job.args, before.path()), 0);
    // The shortest whole run seen: kills are spread over that time, so that
    // they land while a run goes on even when the machine gets faster.
    auto whole_run = std::chrono::steady_clock::now() - start;
    ExpectWholeOverlays(before.path());

    int killed = 0;
    for (int attempt = 0; killed < kKillsPerJob && attempt < 3 * kKillsPerJob; ++attempt) {
      std::uniform_int_distribution<long> delay_us(
          0, std::chrono::duration_cast<std::chrono::microseconds>(whole_run).count());
      const long delay = delay_us(random);
      SCOPED_TRACE("killed after " + std::to_string(delay) + " us");
      TempFolder work;
      fs::copy(before.path(), work.path(), fs::copy_options::recursive);
      pid_t pid = Start(job.args, work.path());
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      ::kill(pid, SIGKILL);
      if (Wait(pid) == -SIGKILL) ++killed;
      ExpectWholeOverlays(work.path());
      start = std::chrono::steady_clock::now();
      ASSERT_EQ(RunToEnd(job.args, work.path()), 0);
      whole_run = std::min(whole_run, std::chrono::steady_clock::now() - start);
      ExpectWholeOverlays(work.path());
      if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
    // Kills that came after the run had ended prove nothing.
    EXPECT_EQ(killed, kKillsPerJob) << "kills that landed while the run went on";
  }
}

}  // namespace
}  // namespace daviderez
