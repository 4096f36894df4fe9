// The viewer: its window by default, window-less lines with --print.

#include <iostream>
#include <string>
#include <vector>

#include "common/core/decimal_separator.h"
#include "common/qt/has_display.h"
#include "display/cli/print_mode.h"
#include "display/core/command_line.h"
#include "display/core/viewer_settings.h"
#include "display/gui/window_mode.h"

int main(int argc, char** argv) {
  using namespace display;
  const std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine command_line;
  if (const common::Status status = ParseCommandLine(args, command_line); !status.ok()) {
    std::cerr << "fixview: " << status.message() << "\nTry 'fixview --help'.\n";
    return common::kExitUsage;
  }
  if (command_line.help) {
    std::cout << common::UsageText(ViewerCommandSpec());
    return common::kExitOk;
  }

  // ./monitor.ini may be missing; a file named with --config must be there.
  ViewerSettings settings;
  const std::string path = command_line.config_path.value_or(kDefaultSettingsPath);
  const common::Status status =
      LoadViewerSettings(path, command_line.config_path.has_value(), settings);
  if (!status.ok()) {
    std::cerr << "fixview: " << status.message() << "\n";
    if (command_line.config_path) return common::kExitFileError;
    std::cerr << "fixview: using the default settings\n";
  }
  if (!RelayPortNumber(settings.relay_port)) {
    std::cerr << "fixview: usegps_port \"" << settings.relay_port << "\" in " << path
              << " is no port number (1 to 65535); no connection can be made\n";
  }

  // Qt would abort with a long message; say what to do instead.
  if (!command_line.print && !common::HasDisplay()) {
    std::cerr << "fixview: no display to open the window on; use --print in a terminal\n";
    return common::kExitFileError;
  }

  PositionClient::Options options;
  options.decimal_separator = common::SystemDecimalSeparator();
  options.decimal_degrees = command_line.decimal;
  return command_line.print ? RunPrintMode(argv[0], settings, options)
                            : RunWindowMode(argv[0], settings, options);
}
