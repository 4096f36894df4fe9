#include "display/core/command_line.h"

#include <string_view>

namespace display {

std::optional<std::string> ParseCommandLine(std::span<const std::string> args, CommandLine& out) {
  out = CommandLine();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--print") {
      out.print = true;
    } else if (arg == "--decimal") {
      out.decimal = true;
    } else if (arg == "--config") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return "--config needs a file name";
      out.config_path = args[++i];
    } else if (arg.starts_with("--config=")) {
      out.config_path = std::string(arg.substr(9));
      if (out.config_path->empty()) return "--config needs a file name";
    } else if (arg.starts_with("-")) {
      return "unknown option " + std::string(arg);
    } else {
      return "unexpected argument " + std::string(arg);
    }
  }
  return std::nullopt;
}

std::string UsageText() {
  return R"(usage: fixview [--print] [--decimal] [--config FILE]
       fixview --help

Shows the position that Fixrelay sends over TCP: longitude, latitude, speed
over ground (km/h), UTC time, satellites and the state of the connection. A
lost connection is tried again every 10 seconds.

  (no option)     a small window that stays on top; a double click on it
                  switches between degrees-minutes-seconds and decimal degrees
  --print         no window: print one line to standard output whenever what
                  the window would show changes, e.g.
                    E 08°07'24"  N 50°07'24"  SOG 12  UTC 123456  sats 7  connected
                  Needs no display; ends on Ctrl+C (SIGINT) or SIGTERM.
  --decimal       start in decimal degrees ("E  8.12345°")
  --config FILE   read the settings from FILE instead of ./monitor.ini; FILE
                  must exist and be an INI text file
  --help          show this text

Settings are read once at start from monitor.ini in the current folder (or
FILE), section [monitor]; a missing ./monitor.ini or key gives the default:

  [monitor]
  ; the relay's TCP port (default 2947) and address (default 127.0.0.1)
  usegps_port=2947
  usegps_addr=192.0.2.15

Exit status: 0 ended by closing the window or by SIGINT or SIGTERM; 1 the
--config file cannot be used (missing, a folder, unreadable, not INI text) or
no display for the window; 2 a usage error.
)";
}

}  // namespace display
