#pragma once
// A scratch folder for fuzz targets that work on files: made once per
// process below TMPDIR when it is set (the test run's folder when ctest
// replays the corpus), else in memory-backed storage (/dev/shm when there is
// one, for scripts/fuzz); emptied before every input, removed at exit.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/core/testing/temp_folder.h"

namespace common::testing {

inline const std::filesystem::path& FuzzScratchFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  static const TempFolder scratch(tmpdir != nullptr && *tmpdir != '\0'           ? tmpdir
                                  : std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                              : "/tmp",
                                  "suite-fuzz");
  return scratch.path();
}

// An empty subfolder `name` of the scratch folder.
inline std::filesystem::path EmptyFuzzFolder(const std::string& name) {
  const std::filesystem::path folder = FuzzScratchFolder() / name;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace common::testing
