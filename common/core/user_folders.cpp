/*
 * Works out the user's settings and state folders from the environment, and decides whether a
 * folder is the user's own. The ownership check resolves links first and then asks for type and
 * owner. For uid 0 it also compares the resolved path with the system's folders.
 */
#include "common/core/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace common {
namespace {

// An empty variable gives `fallback` too, as its first character is the terminator and not '/'.
std::string AbsolutePathOr(const char* variable, const std::string& fallback) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] == '/' ? std::string(value) : fallback;
}

// Where the system keeps what its packages install, configure and write.
constexpr const char* kSystemFolders[] = {"/usr", "/bin",   "/sbin", "/lib", "/lib32", "/lib64",
                                          "/libx32", "/opt", "/etc", "/boot", "/var"};

bool IsSystemFolder(const std::filesystem::path& folder) {
  for (const char* system : kSystemFolders) {
    std::error_code ec;
    std::filesystem::path root = std::filesystem::weakly_canonical(system, ec);
    if (ec) root = system;
    // Compares whole path components, so /usr/bin lies below /usr but /usrlocal does not. `folder`
    // must come with its links resolved, as `root` does.
    const auto [end, _] = std::mismatch(root.begin(), root.end(), folder.begin(), folder.end());
    if (end == root.end()) return true;  // `folder` is `root` or lies below it
  }
  return false;
}

}  // namespace

bool FolderBelongsToUser(const std::string& folder, uid_t uid) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(folder, ec);
  struct stat info;
  if (ec || ::stat(real.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid) {
    return false;
  }
  return uid != 0 || !IsSystemFolder(real);
}

UserFolders UserFoldersFromEnvironment() {
  // An account without an entry gives null; /tmp then stands in for the home folder.
  const passwd* user = ::getpwuid(::getuid());
  const std::string home = AbsolutePathOr("HOME", user != nullptr ? user->pw_dir : "/tmp");
  return {AbsolutePathOr("XDG_CONFIG_HOME", home + "/.config"),
          AbsolutePathOr("XDG_STATE_HOME", home + "/.local/state")};
}

}  // namespace common
