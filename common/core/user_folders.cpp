#include "common/core/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace common {
namespace {

std::string AbsolutePathOr(const char* variable, const std::string& fallback) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] == '/' ? std::string(value) : fallback;
}

}  // namespace

UserFolders UserFoldersFromEnvironment() {
  const passwd* user = ::getpwuid(::getuid());
  const std::string home = AbsolutePathOr("HOME", user != nullptr ? user->pw_dir : "/tmp");
  return {AbsolutePathOr("XDG_CONFIG_HOME", home + "/.config"),
          AbsolutePathOr("XDG_STATE_HOME", home + "/.local/state")};
}

}  // namespace common
