#pragma once
// The viewer's command line:
//
//   fixview [--decimal] [--config FILE]              the window
//   fixview --print [--decimal] [--config FILE]      lines on standard output
//   fixview --help (or -h)
//
// "--config FILE" may also be written "--config=FILE". An unknown option, a
// stray word or "--config" without a file is a usage error.

#include <optional>
#include <span>
#include <string>

#include "common/core/command_line.h"

namespace display {

struct CommandLine {
  bool help = false;
  bool print = false;    // window-less: print what the window would show
  bool decimal = false;  // start in decimal degrees
  std::optional<std::string> config_path;  // unset: the monitor.ini found, if any

  bool operator==(const CommandLine&) const = default;
};

// The viewer's options, settings keys and exit codes, for the parser and
// the usage text.
const common::CommandSpec& ViewerCommandSpec();

// The command line of `args` (without the program name). Anything not
// understood is an InvalidArgument with a message for the user.
common::StatusOr<CommandLine> ParseCommandLine(std::span<const std::string> args);

}  // namespace display
