#pragma once
// The viewer's command line:
//
//   fixview [--decimal] [--config FILE]              the window
//   fixview --print [--decimal] [--config FILE]      lines on standard output
//   fixview --help
//
// "--config FILE" may also be written "--config=FILE". An unknown option, a
// stray word or "--config" without a file is a usage error.

#include <optional>
#include <span>
#include <string>

namespace display {

struct CommandLine {
  bool help = false;
  bool print = false;    // window-less: print what the window would show
  bool decimal = false;  // start in decimal degrees
  std::optional<std::string> config_path;  // unset: ./monitor.ini, if there

  bool operator==(const CommandLine&) const = default;
};

// Reads `args` (without the program name) into `out`. Returns an error text
// for the user, or nullopt when all was understood.
std::optional<std::string> ParseCommandLine(std::span<const std::string> args, CommandLine& out);

// The text "--help" prints: the options, where the settings come from, and
// an example monitor.ini.
std::string UsageText();

inline constexpr int kExitOk = 0;
// A settings file named with --config that is missing or cannot be used, or
// no display for the window.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace display
