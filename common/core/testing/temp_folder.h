#pragma once
// The suite's one temporary folder: a fresh folder for one test (or one
// process), removed with everything in it when the object goes out of scope,
// even where a test took away its permissions. Its name begins with
// "suite-", which the run's check for leftovers knows.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace common::testing {

class TempFolder {
 public:
  // A folder in the system's temporary folder ($TMPDIR, else /tmp).
  TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}
  // A folder in `base`, mode 0700. A run that cannot make one ends at once:
  // no test may go on without its folder.
  explicit TempFolder(const std::filesystem::path& base, const std::string& name = "suite-test") {
    std::string templ = (base / (name + "-XXXXXX")).string();
    if (::mkdtemp(templ.data()) == nullptr) {
      std::fprintf(stderr, "cannot make a temporary folder %s: %s\n", templ.c_str(),
                   std::strerror(errno));
      std::abort();
    }
    path_ = templ;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Makes `folder` the working folder until the object goes out of scope.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedWorkingFolder() { std::filesystem::current_path(previous_); }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace common::testing
