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
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "daviderez/tests/batch_run.h"

namespace daviderez {
namespace {

using common::testing::TempFolder;
using namespace daviderez::testing;

struct Job {
  const char* name;
  std::vector<std::string> args;
  void (*write_input)(const fs::path& folder);
};

const Job kJobs[] = {
    {"sites per region, detailed", {"sites", "--mode", "3"}, WriteSiteList},
    {"track", {"track", "--max-symbols", "1000"}, [](const fs::path& folder) { WriteMeasurementLog(folder); }},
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
      // What the killed run was writing is gone with the next run.
      EXPECT_EQ(TemporaryFiles(work.path()), std::vector<std::string>{});
      if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
    // Kills that came after the run had ended prove nothing.
    EXPECT_EQ(killed, kKillsPerJob) << "kills that landed while the run went on";
  }
}

}  // namespace
}  // namespace daviderez
