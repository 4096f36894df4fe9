// Batch runs ended by SIGINT, SIGTERM and SIGHUP at several moments, as a
// user's Ctrl-C, a shutdown or a closed terminal end them: the program ends
// by that signal (the shell's 130, 143, 129), no temporary file is left,
// every overlay is whole, and a track run says which numbered files it
// wrote and which of an earlier run follow them. Track runs stop in order;
// other commands end at once.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "daviderez/tests/batch_run.h"

namespace daviderez {
namespace {

using common::testing::TempFolder;
using namespace daviderez::testing;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// When the signal comes, as a share of a whole run.
constexpr double kMoments[] = {0.1, 0.4, 0.7};

std::chrono::steady_clock::duration TimedRun(const std::vector<std::string>& args,
                                             const fs::path& folder) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunToEnd(args, folder), 0);
  return std::chrono::steady_clock::now() - start;
}

// Signals `args` at each moment, in `folder`; gives the standard error of
// each run that the signal ended.
std::vector<std::string> SignalledRuns(const std::vector<std::string>& args, const fs::path& folder,
                                       std::chrono::steady_clock::duration whole_run) {
  std::vector<std::string> errors;
  const std::string error_file = (folder / ".." / "stderr.txt").lexically_normal().string();
  for (int signal_number : kSignals) {
    for (double moment : kMoments) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + " at " + std::to_string(moment));
      const pid_t pid = Start(args, folder, error_file);
      std::this_thread::sleep_for(whole_run * moment);
      ::kill(pid, signal_number);
      const int ended = Wait(pid);
      if (ended == 0) continue;  // the run was over already: proves nothing
      EXPECT_EQ(ended, -signal_number) << ReadBytes(error_file);
      EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
      ExpectWholeOverlays(folder);
      errors.push_back(ReadBytes(error_file));
    }
  }
  EXPECT_GE(errors.size(), std::size(kSignals) * std::size(kMoments) - 1)
      << "signals that came while the run went on";
  return errors;
}

TEST(SignalledRunTest, ATrackRunOfAMillionRecordsStopsInOrder) {
  TempFolder top;
  const fs::path folder = top.path() / "work";
  fs::create_directory(folder);
  WriteMeasurementLog(folder, 1000000);
  // A whole run first: its numbered files stand where the later runs write.
  const std::vector<std::string> args = {"track", "--max-symbols", "1000"};
  const auto whole_run = TimedRun(args, folder);
  const std::string prefix = "./K1 - 26202 - ";
  ASSERT_TRUE(fs::exists(folder / "K1 - 26202 - 1334.ovl"));

  for (const std::string& error : SignalledRuns(args, folder, whole_run)) {
    SCOPED_TRACE(error);
    // Told in order: the signal, the files written, the earlier run's after them.
    const size_t stopped = error.find("daviderez track: stopped by SIG");
    if (stopped == std::string::npos) {
      // Only a signal before the handlers were set ends a run without a word.
      EXPECT_EQ(error, "");
      continue;
    }
    const size_t written = error.find("daviderez track: ended early; ", stopped);
    ASSERT_NE(written, std::string::npos);
    const std::string none = "daviderez track: ended early; no numbered file written\n";
    if (error.compare(written, none.size(), none) == 0) continue;
    const std::string first = "daviderez track: ended early; written: " + prefix + "01.ovl";
    EXPECT_EQ(error.compare(written, first.size(), first), 0);
    EXPECT_NE(error.find("daviderez track: files of an earlier run follow them, not written now: "),
              std::string::npos);
    EXPECT_NE(error.find(prefix + "1334.ovl (", written), std::string::npos);
  }
}

TEST(SignalledRunTest, AnExportLeavesNoTemporaryFile) {
  // One GeoJSON of 400 overlays: its temporary file stands for the whole run.
  TempFolder top;
  const fs::path folder = top.path() / "work";
  fs::create_directory(folder);
  WriteMeasurementLog(folder, 300000);
  ASSERT_EQ(RunToEnd({"track", "--max-symbols", "1000"}, folder), 0);
  std::vector<std::string> args = {"export", "--to", "geojson", "--output", "all.geojson"};
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".ovl") args.push_back(entry.path().filename().string());
  ASSERT_GT(args.size(), 400u);
  const auto whole_run = TimedRun(args, folder);
  const std::string whole = ReadBytes((folder / "all.geojson").string());
  SignalledRuns(args, folder, whole_run);
  EXPECT_EQ(ReadBytes((folder / "all.geojson").string()), whole) << "the old file stays";
}

TEST(SignalledRunTest, ALogsGeoPackageExportLeavesTheOldFile) {
  // GDAL's file stands under a temporary name for the whole run, and the
  // run stops in order: nothing of it is left, the old file stays. A signal
  // while the file is closed lets that finish: a whole file of the same
  // size (its time stamps differ) replaces the old one.
  TempFolder top;
  const fs::path folder = top.path() / "work";
  fs::create_directory(folder);
  WriteMeasurementLog(folder, 300000);
  // Overlays beside it, which the export reads nothing of and leaves whole.
  ASSERT_EQ(RunToEnd({"track", "--max-symbols", "1000"}, folder), 0);
  const std::vector<std::string> args = {"export", "--source", "trace_covsm.log", "--to", "gpkg",
                                         "--output", "drive.gpkg"};
  const auto whole_run = TimedRun(args, folder);
  const auto whole_size = fs::file_size(folder / "drive.gpkg");
  for (const std::string& error : SignalledRuns(args, folder, whole_run)) {
    if (!error.empty()) {
      EXPECT_NE(error.find("daviderez export: stopped by SIG"), std::string::npos) << error;
    }
  }
  EXPECT_EQ(fs::file_size(folder / "drive.gpkg"), whole_size);
  EXPECT_TRUE(ReadBytes((folder / "drive.gpkg").string()).starts_with(std::string("SQLite format 3\0", 16)));
}

}  // namespace
}  // namespace daviderez
