/*
 * Turns section "monitor" of an INI document into the viewer's settings and describes the result
 * as text. A load error goes back to the caller, while an unusable port or address passes through
 * loading as text and is remarked on in the note.
 */
#include "display/core/viewer_settings.h"

#include <filesystem>

#include "common/core/ini_document.h"
#include "common/core/settings_check.h"
#include "common/relay_link/port_address.h"

namespace display {

ViewerSettings ReadViewerSettings(const common::IniDocument& ini) {
  const ViewerSettings defaults;
  ViewerSettings settings;
  settings.server_port =
      ini.ReadString("monitor", kServerPortSetting.key, defaults.server_port);
  settings.server_address =
      ini.ReadString("monitor", kServerAddressSetting.key, defaults.server_address);
  // The keys read above are listed again here, since the check learns from this list which keys
  // count as known.
  const common::CheckedKey keys[] = {{&kServerPortSetting}, {&kServerAddressSetting}};
  settings.warnings = common::CheckSettings(ini, "monitor", keys).warnings;
  return settings;
}

common::StatusOr<ViewerSettings> LoadViewerSettings(const relay_link::SettingsSource& source) {
  const common::StatusOr<common::IniDocument> ini = relay_link::LoadSettings(source);
  if (!ini.ok()) return ini.status();
  return ReadViewerSettings(*ini);
}

std::string ViewerSettingsNote(const relay_link::SettingsSource& source,
                               const ViewerSettings& settings) {
  std::string note = "Settings: " + relay_link::SettingsSourceText(source) +
                     "\nServer: " + settings.server_address + " port " + settings.server_port;
  // Values the viewer cannot connect with end it; --help shows them so.
  if (!relay_link::ParseHostAddress(settings.server_address))
    note += " (\"" + settings.server_address + "\" is no host name or address)";
  // Both remarks follow the port, so they quote the value they mean: port "gps" gives: port gps
  // ("gps" is no port number, 1 to 65535).
  if (!relay_link::ParsePortNumber(settings.server_port))
    note += " (\"" + settings.server_port + "\" is no port number, 1 to 65535)";
  if (!settings.warnings.empty()) {
    // The file name is enough here, as the note's first line describes the source.
    note += "\nNot used in " + std::filesystem::path(source.path).filename().string() + ":";
    for (const std::string& warning : settings.warnings) note += "\n  " + warning;
  }
  return note;
}

}  // namespace display
