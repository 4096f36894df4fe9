/*
 * Describes the viewer's options, settings keys and help text in one static table and turns an
 * argument list into a CommandLine. ParseCommandLine hands the table from ViewerCommandSpec to the
 * shared common::ParseOptions, which does the matching, then copies the outcome field by field.
 * Option names are plain strings here, so a name in the table and the one asked for in
 * ParseCommandLine must be changed together.
 */
#include "display/core/command_line.h"

#include "display/core/viewer_settings.h"

namespace display {

const common::CommandSpec& ViewerCommandSpec() {
  using Kind = common::OptionSpec::Kind;
  // Static because the spec below keeps its address: a plain local would be gone once the function
  // returns. It has to be declared before the spec.
  static const common::SettingsTable settings{
      "monitor.ini", "monitor", {kServerPortSetting, kServerAddressSetting}};
  static const common::CommandSpec spec{
      .program = "fixview",
      .summary =
          "Shows the position that Fixrelay sends over TCP, or a server of gpsd's JSON\n"
          "protocol (gpsd itself, or the relay's JSON port): longitude, latitude, speed\n"
          "over ground (km/h), UTC time, satellites and the state of the connection. A\n"
          "lost connection is tried again every 10 seconds. Without --print it is a small\n"
          "window that stays on top; a double click on it switches between\n"
          "degrees-minutes-seconds and decimal degrees. With --print a line such as\n"
          "  E 08°07'24\"  N 50°07'24\"  SOG 12  UTC 123456  sats 7  connected\n"
          "goes to standard output instead whenever what the window would show changes.\n"
          "Settings are read once at start from the --config FILE, else from the first\n"
          "monitor.ini found in the current folder, in ~/.config/karvex/ (or\n"
          "$XDG_CONFIG_HOME/karvex/) and in /etc/karvex/.",
      .options =
          {
              {"print", Kind::kFlag, "",
               "no window: print one line to standard output\n"
               "whenever what the window would show changes (see\n"
               "above); needs no display; ends on Ctrl+C (SIGINT),\n"
               "SIGTERM or SIGHUP"},
              {"decimal", Kind::kFlag, "", "start in decimal degrees (\"E  8.12345°\")"},
              {"config", Kind::kFile, "FILE",
               "read the settings from FILE instead of the\n"
               "monitor.ini found; FILE must exist and be an INI\n"
               "text file"},
          },
      .settings = &settings,
      .notes = "Exit status: 0 ended by closing the window or by SIGINT, SIGTERM or SIGHUP;\n"
               "1 the --config file cannot be used (missing, a folder, unreadable, not INI\n"
               "text), usegps_port is no port number or usegps_addr no host name or\n"
               "address; 2 a usage error, or no display for the window.\n",
      .wording = common::CommandSpec::Wording::kPlain,
      .help_short_name = 'h',
  };
  // Both tables are built once, on the first call, and live until the program ends, so callers may
  // keep the reference.
  return spec;
}

common::StatusOr<CommandLine> ParseCommandLine(std::span<const std::string> args) {
  common::StatusOr<common::ParsedOptions> parsed = common::ParseOptions(ViewerCommandSpec(), args);
  // On a usage error the parser's status goes back unchanged, and no partly filled CommandLine
  // gets out.
  if (!parsed.ok()) return parsed.status();
  const common::ParsedOptions& options = *parsed;
  CommandLine out;
  // "help" has no row in the options table; the shared parser supplies it. It does not cancel the
  // other flags: "-h --print" sets both help and print.
  out.help = options.Has("help");
  out.print = options.Has("print");
  out.decimal = options.Has("decimal");
  // Assigned only when the option was given, so that an unset path keeps its own meaning: look for
  // a monitor.ini.
  if (options.Has("config")) out.config_path = options.Value("config");
  return out;
}

}  // namespace display
