#pragma once
// Where the viewer finds its server: section "monitor" of monitor.ini, whose
// keys kServerPortSetting and kServerAddressSetting below name.
//
//   [monitor]
//   usegps_port=2947
//   usegps_addr=127.0.0.1
//
// Which monitor.ini is read is relay_link's lookup (--config, the working
// folder, the user's config home, /etc/karvex), the same as the relay's. The
// file is only read, never written. A missing key, or a missing section,
// gives the default; so does no file at all.

#include <string>
#include <vector>

#include "common/core/command_line.h"
#include "common/core/status.h"
#include "common/relay_link/settings_lookup.h"

namespace common {
class IniDocument;
}

namespace display {

// The keys of section "monitor", for the reader and the usage text.
inline constexpr common::SettingSpec kServerPortSetting{
    "usegps_port", "2947",
    "the server's TCP port: the relay's (2947 unless its\n"
    "ipport says otherwise), its JSON port (2948) or\n"
    "gpsd's (2947)"};
inline constexpr common::SettingSpec kServerAddressSetting{
    "usegps_addr", "127.0.0.1", "the server's host name or address"};

struct ViewerSettings {
  std::string server_port{kServerPortSetting.default_value};        // as text
  std::string server_address{kServerAddressSetting.default_value};  // as text
  // The lines of the file that are not used, one sentence each ("line 2:
  // usegps_prot: no such key in [monitor]; did you mean usegps_port?"):
  // common/core/settings_check.h.
  std::vector<std::string> warnings{};

  bool operator==(const ViewerSettings&) const = default;
};

// The settings in section "monitor" of `ini`, defaults where keys are
// missing, and a warning for each line not used. Whether the port and the
// address can be used is for the caller: the viewer cannot run without.
ViewerSettings ReadViewerSettings(const common::IniDocument& ini);

// The settings in the file of `source`, the defaults when it names none
// (relay_link::LoadSettings: a file named with --config must exist and be
// INI text; a found one must be readable).
common::StatusOr<ViewerSettings> LoadViewerSettings(const relay_link::SettingsSource& source);

// Which file and which server, a line each, for --help and the window's
// tool tip, then the lines not used, if any:
//   Settings: /home/ann/.config/karvex/monitor.ini
//   Server: 127.0.0.1 port 2947
//   Not used in monitor.ini:
//     line 3: usegps_adr: no such key in [monitor]; did you mean usegps_addr?
std::string ViewerSettingsNote(const relay_link::SettingsSource& source,
                               const ViewerSettings& settings);

}  // namespace display
