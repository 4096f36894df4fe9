#pragma once
// Batch runs of the daviderez built beside a test (or the one DAVIDEREZ
// names) in a folder of their own, for tests that end them from outside:
// starting and waiting, the inputs they read, and the check that every
// overlay they leave is whole.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/core/ini_document.h"
#include "common/core/testing/child_process.h"
#include "common/core/testing/temp_folder.h"

namespace daviderez::testing {

namespace fs = std::filesystem;
using common::testing::ReadBytes;
using common::testing::WriteBytes;

// DAVIDEREZ_PATH is defined by the test target.
inline std::string Program() {
  const char* given = std::getenv("DAVIDEREZ");
  return given != nullptr ? given : DAVIDEREZ_PATH;
}

// Starts the program in `folder` with its output thrown away, its standard
// error into `error_file` when one is named.
inline pid_t Start(const std::vector<std::string>& args, const fs::path& folder,
                   const std::string& error_file = "/dev/null") {
  std::vector<std::string> command = {Program()};
  command.insert(command.end(), args.begin(), args.end());
  return common::testing::StartChild(command, folder, false, error_file).pid;
}

// A whole run takes well under a second, a million-record one a few; one
// that hangs is killed.
constexpr std::chrono::seconds kRunLimit{60};

// The exit code, -signal, or common::testing::kChildTimedOut.
inline int Wait(pid_t pid) {
  return common::testing::WaitForChild({pid, -1}, std::chrono::steady_clock::now() + kRunLimit);
}

inline int RunToEnd(const std::vector<std::string>& args, const fs::path& folder) {
  return Wait(Start(args, folder));
}

// Every *.ovl of `folder` is an INI text of whole symbol sections numbered
// from 1 without gaps, then "Overlay" with their count.
inline void ExpectWholeOverlays(const fs::path& folder) {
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
    EXPECT_EQ(overlay.not_ini_reason(), "");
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


// 5,000 sites in 8 regions, three cells each.
inline void WriteSiteList(const fs::path& folder) {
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

// `count` measurements, every third with a note.
inline void WriteMeasurementLog(const fs::path& folder, int count = 30000) {
  std::string text;
  char line[160];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "K1 12:00:00 3D E9,%06d N53,%06d x x 26202 %d 3%s\r\n",
                  100000 + i, 500000 + (i * 7) % 400000, 40 + i % 60, i % 3 == 0 ? " B 96" : "");
    text += line;
  }
  WriteBytes((folder / "trace_covsm.log").string(), text);
}

// The names of the temporary files left in `folder`.
inline std::vector<std::string> TemporaryFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos)
      names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace daviderez::testing
