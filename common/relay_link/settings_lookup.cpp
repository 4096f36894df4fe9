/*
 * Finds the settings file and loads it. The places are gathered first, then LocateSettings picks a
 * source, and LoadSettings uses its named flag to decide how strictly to treat the file.
 */
#include "common/relay_link/settings_lookup.h"

#include <cstdlib>
#include <filesystem>

#include "common/core/settings_file.h"
#include "common/core/user_folders.h"

namespace relay_link {

SettingsPlaces SettingsPlacesFromEnvironment() {
  SettingsPlaces places;
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  // If the working folder cannot be determined, "." keeps the first candidate relative to it
  // instead of throwing.
  places.working_folder = ec ? std::string(".") : here.string();
  places.config_home = common::UserFoldersFromEnvironment().config_home;
  const char* test_folder = std::getenv(kTestSystemFolderVariable);
  // A variable set to an empty text counts as unset, so the default folder stays.
  if (test_folder != nullptr && test_folder[0] != '\0') places.system_folder = test_folder;
  return places;
}

std::vector<std::string> SettingsCandidates(const SettingsPlaces& places) {
  const std::string file = std::string("/") + kSettingsFileName;
  return {places.working_folder + file, places.config_home + "/karvex" + file,
          places.system_folder + file};
}

SettingsSource LocateSettings(const std::optional<std::string>& config_option,
                              const SettingsPlaces& places) {
  if (config_option) return {*config_option, true};
  for (const std::string& candidate : SettingsCandidates(places)) {
    std::error_code ec;
    // The error_code overload makes a candidate that cannot be examined count as absent, and the
    // search goes on.
    if (std::filesystem::is_regular_file(candidate, ec)) return {candidate, false};
  }
  return {};
}

common::StatusOr<common::IniDocument> LoadSettings(const SettingsSource& source) {
  if (source.named) return common::LoadNamedSettingsFile(source.path);
  common::IniDocument ini;
  if (source.path.empty()) return ini;
  const common::Status status = ini.Load(source.path);
  if (!status.ok()) return status;
  return ini;
}

std::string SettingsSourceText(const SettingsSource& source) {
  if (source.path.empty()) return std::string("defaults (no ") + kSettingsFileName + " found)";
  return source.path;
}

}  // namespace relay_link
