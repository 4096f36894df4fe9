#pragma once
// The user's own folders for settings and state, as the XDG base directory
// convention names them: $XDG_CONFIG_HOME (else ~/.config) and
// $XDG_STATE_HOME (else ~/.local/state), ~ being $HOME, else the home folder
// of the user's account. A variable that is not an absolute path counts as
// unset, as the convention asks. Qt-free.

#include <sys/types.h>

#include <string>

namespace common {

struct UserFolders {
  std::string config_home;
  std::string state_home;

  bool operator==(const UserFolders&) const = default;
};

// Read from the process environment now.
UserFolders UserFoldersFromEnvironment();

// Whether `folder` is a folder of the user `uid`'s own: it exists and `uid`
// owns it; for root (uid 0), who owns the system's folders too, it must
// moreover lie outside them: not /usr, /bin, /sbin, /lib*, /opt, /etc,
// /boot or /var, nor below one (compared after links are resolved, so
// /bin is /usr/bin). A portable copy unpacked into the user's own folder
// passes; an installed program's folder does not. Does not look at
// permissions.
bool FolderBelongsToUser(const std::string& folder, uid_t uid);

}  // namespace common
