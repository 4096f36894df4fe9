#pragma once
// Where the relay and the viewer find monitor.ini, and how they load it.
// Both programs go through here, so they always agree on the file.
//
// A file named with --config is used, and must be there and be INI text
// (common::LoadNamedSettingsFile). Otherwise the first of these that is a
// regular file is used:
//   1. monitor.ini in the working folder
//   2. <config home>/karvex/monitor.ini  ($XDG_CONFIG_HOME, else ~/.config)
//   3. /etc/karvex/monitor.ini
// and when none is, every setting has its default. Nothing is ever written.
//
// Tests point the third place elsewhere with the environment variable
// KARVEX_TEST_ETC_DIR (a folder standing in for /etc/karvex), so that they
// never depend on, nor write to, the machine's /etc. Qt-free.

#include <optional>
#include <string>
#include <vector>

#include "common/core/ini_document.h"
#include "common/core/status.h"

namespace relay_link {

inline constexpr char kSettingsFileName[] = "monitor.ini";
inline constexpr char kSystemSettingsFolder[] = "/etc/karvex";
inline constexpr char kTestSystemFolderVariable[] = "KARVEX_TEST_ETC_DIR";

// The folders looked in, in order, when no file is named.
struct SettingsPlaces {
  std::string working_folder;
  std::string config_home;  // the file is <config_home>/karvex/monitor.ini
  std::string system_folder = kSystemSettingsFolder;
};

// The places of this process: its working folder (absolute), the user's
// config home, and /etc/karvex or the folder KARVEX_TEST_ETC_DIR names.
SettingsPlaces SettingsPlacesFromEnvironment();

// The three candidate paths, in the order they are tried.
std::vector<std::string> SettingsCandidates(const SettingsPlaces& places);

// The file the settings come from.
struct SettingsSource {
  std::string path;    // empty: no file, the defaults
  bool named = false;  // given with --config

  bool operator==(const SettingsSource&) const = default;
};

// `config_option` (the --config value, if given) or the first candidate of
// `places` that is a regular file.
SettingsSource LocateSettings(const std::optional<std::string>& config_option,
                              const SettingsPlaces& places);

// The settings of `source`; no file gives an empty document. A named file
// fails as LoadNamedSettingsFile says; a found one only when it cannot be
// read.
common::StatusOr<common::IniDocument> LoadSettings(const SettingsSource& source);

// The file for a person to read, as --help and the windows' tool tips name
// it: its path, or "defaults (no monitor.ini found)".
std::string SettingsSourceText(const SettingsSource& source);

}  // namespace relay_link
