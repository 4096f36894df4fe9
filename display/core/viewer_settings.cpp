#include "display/core/viewer_settings.h"

#include "common/core/ini_document.h"

namespace display {

ViewerSettings ReadViewerSettings(const common::IniDocument& ini) {
  const ViewerSettings defaults;
  ViewerSettings settings;
  settings.server_port =
      ini.ReadString("monitor", kServerPortSetting.key, defaults.server_port);
  settings.server_address =
      ini.ReadString("monitor", kServerAddressSetting.key, defaults.server_address);
  return settings;
}

common::Status LoadViewerSettings(const relay_link::SettingsSource& source,
                                  ViewerSettings& settings) {
  settings = ViewerSettings();
  common::IniDocument ini;
  const common::Status status = relay_link::LoadSettings(source, ini);
  if (status.ok()) settings = ReadViewerSettings(ini);
  return status;
}

std::string ViewerSettingsNote(const relay_link::SettingsSource& source,
                               const ViewerSettings& settings) {
  return "Settings: " + relay_link::SettingsSourceText(source) +
         "\nServer: " + settings.server_address + " port " + settings.server_port;
}

}  // namespace display
