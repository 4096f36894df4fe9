// The viewer: its window by default, window-less lines with --print.

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "common/core/decimal_separator.h"
#include "common/core/number_text.h"
#include "common/qt/has_display.h"
#include "common/relay_link/port_address.h"
#include "common/relay_link/settings_lookup.h"
#include "display/cli/print_mode.h"
#include "display/core/command_line.h"
#include "display/core/viewer_settings.h"
#include "display/gui/window_mode.h"

namespace {

// Tests of the whole program set KARVEX_TEST_CLOCK_SPEED=N (2 to 1000) to
// have its watchdog tick N times a second and its millisecond clock run N
// times as fast, so that ten seconds without a line pass in 10/N s. Any
// other value leaves the real clock.
void SpeedUpClockForTests(display::PositionClient::Options& options) {
  const char* text = std::getenv("KARVEX_TEST_CLOCK_SPEED");
  const int32_t speed = text == nullptr ? 1 : common::ParseInt32Or(text, 1);
  if (speed < 2 || speed > 1000) return;
  options.watchdog_interval_ms = 1000 / speed;
  options.tick_count_ms = [speed] {
    return display::SteadyTickCountMs() * static_cast<uint32_t>(speed);
  };
}

// The settings of `source`. A file named with --config that cannot be used
// is an error; one only found that cannot be read leaves the defaults, as
// standard error says.
common::StatusOr<display::ViewerSettings> SettingsToUse(
    const relay_link::SettingsSource& source) {
  common::StatusOr<display::ViewerSettings> settings = display::LoadViewerSettings(source);
  if (settings.ok() || source.named) return settings;
  std::cerr << "fixview: " << settings.status().message() << "\n"
            << "fixview: using the default settings\n";
  return display::ViewerSettings();
}

// The usage, then the settings in use, indented.
void PrintHelp(const std::string& note) {
  std::string indented = "  " + note;
  for (size_t at = indented.find('\n'); at != std::string::npos; at = indented.find('\n', at + 1)) {
    indented.insert(at + 1, "  ");
  }
  std::cout << common::UsageText(display::ViewerCommandSpec()) << "\nIn use now:\n" << indented
            << "\n";
}

// Whether the settings name a server the viewer could reach; says why not
// on standard error.
bool ServerReachable(const display::ViewerSettings& settings,
                     const relay_link::SettingsSource& source) {
  const std::string place = " in " + relay_link::SettingsSourceText(source);
  bool reachable = true;
  if (!relay_link::ParsePortNumber(settings.server_port)) {
    std::cerr << "fixview: usegps_port \"" << settings.server_port << "\"" << place
              << " is no port number (1 to 65535); no connection can be made\n";
    reachable = false;
  }
  if (!relay_link::ParseHostAddress(settings.server_address)) {
    std::cerr << "fixview: usegps_addr \"" << settings.server_address << "\"" << place
              << " is no host name or address; no connection can be made\n";
    reachable = false;
  }
  return reachable;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace display;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const common::StatusOr<CommandLine> parsed = ParseCommandLine(args);
  if (!parsed.ok()) return common::ReportUsageError(ViewerCommandSpec(), parsed.status().message());
  const CommandLine& command_line = *parsed;
  const relay_link::SettingsSource source =
      relay_link::LocateSettings(command_line.config_path,
                                 relay_link::SettingsPlacesFromEnvironment());
  const common::StatusOr<ViewerSettings> loaded = SettingsToUse(source);
  if (!loaded.ok()) {
    std::cerr << "fixview: " << loaded.status().message() << "\n";
    return common::kExitFileError;
  }
  const ViewerSettings& settings = *loaded;
  // Without a window, the lines of the file not used are told on standard
  // error; the window has them in its tool tip (the note).
  if (command_line.print || command_line.help) {
    for (const std::string& warning : settings.warnings)
      std::cerr << "fixview: " << source.path << ": " << warning << "\n";
  }
  const std::string note = ViewerSettingsNote(source, settings);
  if (command_line.help) {
    PrintHelp(note);
    return common::kExitOk;
  }
  // A server the viewer could never reach ends it, as a file it cannot use does.
  if (!ServerReachable(settings, source)) return common::kExitFileError;
  // Qt would abort with a long message; say what to do instead.
  if (!command_line.print && !common::HasDisplay()) {
    std::cerr << "fixview: no display to open the window on; use --print in a terminal\n";
    return common::kExitUsage;
  }
  PositionClient::Options options;
  options.decimal_separator = common::SystemDecimalSeparator();
  options.decimal_degrees = command_line.decimal;
  SpeedUpClockForTests(options);
  return command_line.print ? RunPrintMode(argv[0], settings, options)
                            : RunWindowMode(argv[0], settings, note, options);
}
