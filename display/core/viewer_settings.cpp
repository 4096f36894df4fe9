/*
 * Loads in two stages: LoadViewerSettings chooses how the file is opened, then ReadViewerSettings
 * picks the values out, key by key. The port stays text throughout; RelayPortNumber checks it
 * separately, so a bad port fails no load.
 */
#include "display/core/viewer_settings.h"

#include "common/core/ini_document.h"
#include "common/core/number_text.h"
#include "common/core/settings_file.h"

namespace display {

ViewerSettings ReadViewerSettings(const common::IniDocument& ini) {
  const ViewerSettings defaults;
  ViewerSettings settings;
  settings.relay_port =
      ini.ReadString("monitor", kRelayPortSetting.key, defaults.relay_port);
  settings.relay_address =
      ini.ReadString("monitor", kRelayAddressSetting.key, defaults.relay_address);
  return settings;
}

common::Status LoadViewerSettings(const std::string& path, bool must_exist,
                                  ViewerSettings& settings) {
  // Reset first, so the early return below leaves defaults, not the caller's old values.
  settings = ViewerSettings();
  common::IniDocument ini;
  const common::Status status =
      must_exist ? common::LoadNamedSettingsFile(path, ini) : ini.Load(path);
  if (!status.ok()) return status;
  settings = ReadViewerSettings(ini);
  return common::Status::Ok();
}

std::optional<uint16_t> RelayPortNumber(std::string_view port_text) {
  const std::optional<int32_t> port = common::ParseInt32(common::TrimControl(port_text));
  // Checked before the cast, which would turn 65536 into 0.
  if (!port || *port < 1 || *port > 65535) return std::nullopt;
  return static_cast<uint16_t>(*port);
}

}  // namespace display
