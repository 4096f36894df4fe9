#pragma once
// Reads a settings file that the user named on the command line (--config):
// unlike a file the program only looks for, it must be there and be usable.
//
// Failure: an IoError "settings file PATH: REASON", REASON one of
//   "no such file"             nothing at PATH
//   "is a folder"
//   "is not a regular file"    a device, a FIFO or a socket (never opened)
//   "not a directory", ...     the system's reason, in lower case, when PATH
//                              cannot be looked at or read
//   "not an INI text file (it holds a NUL byte)" or "(... text but no section)"
// An empty file, or one of comments only, is an INI text without sections
// and loads. Nothing is ever written.

#include <string>

#include "common/core/ini_document.h"
#include "common/core/ini_file.h"
#include "common/core/status.h"

namespace common {

// The wording above, for LoadRequiredIniFile.
Status SettingsFileWording(const std::string& path, const IniFileRefusal& refusal);

// The settings at `path`: LoadRequiredIniFile worded as above.
StatusOr<IniDocument> LoadNamedSettingsFile(const std::string& path);

}  // namespace common
