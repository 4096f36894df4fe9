#pragma once
// A scratch folder for fuzz targets that work on files: made once per
// process below TMPDIR when it is set (the test run's folder when ctest
// replays the corpus), else in memory-backed storage (/dev/shm when there is
// one, for scripts/fuzz); emptied before every input, removed at exit.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace common::testing {

inline const std::filesystem::path& FuzzScratchFolder() {
  struct Scratch {
    Scratch() {
      const char* tmpdir = std::getenv("TMPDIR");
      const std::string base = tmpdir != nullptr && *tmpdir != '\0'           ? tmpdir
                               : std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                           : "/tmp";
      std::string templ = base + "/suite-fuzz-XXXXXX";
      if (::mkdtemp(templ.data()) == nullptr) std::abort();
      path = templ;
    }
    ~Scratch() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
  };
  static const Scratch scratch;
  return scratch.path;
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
