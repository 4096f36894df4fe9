#pragma once
// The user's own folders for settings and state, as the XDG base directory
// convention names them: $XDG_CONFIG_HOME (else ~/.config) and
// $XDG_STATE_HOME (else ~/.local/state), ~ being $HOME, else the home folder
// of the user's account. A variable that is not an absolute path counts as
// unset, as the convention asks. Qt-free.

#include <string>

namespace common {

struct UserFolders {
  std::string config_home;
  std::string state_home;

  bool operator==(const UserFolders&) const = default;
};

// Read from the process environment now.
UserFolders UserFoldersFromEnvironment();

}  // namespace common
