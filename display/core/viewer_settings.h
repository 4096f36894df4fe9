#pragma once
// Where the viewer finds the relay: section "monitor" of monitor.ini, whose
// keys kRelayPortSetting and kRelayAddressSetting below name.
//
//   [monitor]
//   usegps_port=2947
//   usegps_addr=127.0.0.1
//
// The file is only read, never written. A missing key, or a missing section,
// gives the default; so does a missing file, unless the caller insists on it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/core/command_line.h"
#include "common/core/status.h"

namespace common {
class IniDocument;
}

namespace display {

inline constexpr char kDefaultSettingsPath[] = "./monitor.ini";

// The keys of section "monitor", for the reader and the usage text.
inline constexpr common::SettingSpec kRelayPortSetting{
    "usegps_port", "2947", "the relay's TCP port"};
inline constexpr common::SettingSpec kRelayAddressSetting{
    "usegps_addr", "127.0.0.1", "the relay's host name or address"};

struct ViewerSettings {
  std::string relay_port{kRelayPortSetting.default_value};        // RelayPort, as text
  std::string relay_address{kRelayAddressSetting.default_value};  // RelayAddress

  bool operator==(const ViewerSettings&) const = default;
};

// The settings in section "monitor" of `ini`, defaults where keys are missing.
ViewerSettings ReadViewerSettings(const common::IniDocument& ini);

// Reads `path` into `settings`. A file that does not exist gives the defaults
// and Ok; a file that exists but cannot be read (a folder, no permission)
// gives an IoError. With `must_exist` (a file the user named) the file is
// read as common::LoadNamedSettingsFile reads it: a missing file, or one
// that is no INI text, is an IoError too. On error `settings` holds the
// defaults.
common::Status LoadViewerSettings(const std::string& path, bool must_exist,
                                  ViewerSettings& settings);

// `port_text` read as a TCP port: a whole number 1 to 65535, blanks around it
// allowed; nullopt for anything else.
std::optional<uint16_t> RelayPortNumber(std::string_view port_text);

}  // namespace display
