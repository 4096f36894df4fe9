/*
 * Dispatches the batch commands from one constant table, which also feeds the usage text and the
 * suggestions for an unknown name. RunCommand compares the first word with the help words, then
 * with the table, and hands the remaining words to the matching row's function. That function's
 * exit code is returned unless standard output failed.
 */
#include "daviderez/cli/commands.h"

#include <iostream>
#include <vector>

#include "common/core/command_line.h"
#include "daviderez/cli/check_command.h"
#include "daviderez/cli/export_command.h"
#include "daviderez/cli/report_command.h"
#include "daviderez/cli/sites_command.h"
#include "daviderez/cli/termination.h"
#include "daviderez/cli/track_command.h"

namespace daviderez::cli {

using common::kExitFileError;
using common::kExitOk;

namespace {

struct Command {
  std::string_view name;
  std::string_view summary;
  int (*run)(std::span<const std::string> args);
};

// One row per batch command.
constexpr Command kCommands[] = {
    {"sites", "convert a cell-site list into overlay files", RunSitesCommand},
    {"check", "look for cells that share one position in a cell-site list", RunCheckCommand},
    {"track", "convert a measurement log into numbered track overlay files", RunTrackCommand},
    {"report", "write a drive-test report of a track run as one HTML page", RunReportCommand},
    {"export", "write overlay files, or a log's track run, for GIS and map programs", RunExportCommand},
};

}  // namespace

std::string CommandsUsage() {
  std::string text =
      "usage: daviderez [COMMAND [options]]\n"
      "Without a command the converter's window opens.\n\ncommands:\n";
  for (const Command& command : kCommands) {
    std::string name = "  " + std::string(command.name);
    // Pads the indented name to a column of 10, so "  sites" (7 characters) gets three more
    // spaces. A command name over 8 letters would be cut here, and one of 8 would touch its
    // summary.
    name.resize(10, ' ');
    text += name + std::string(command.summary) + "\n";
  }
  text += "\n'daviderez COMMAND --help' describes a command's options.\n";
  return text;
}

int RunCommand(std::span<const std::string> args) {
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << CommandsUsage();
    return kExitOk;
  }
  for (const Command& command : kCommands) {
    if (args[0] != command.name) continue;
    InstallTerminationCleanup();
    int code = command.run(args.subspan(1));
    // A status that never reached its reader (a full disk, a closed pipe)
    // is no success.
    std::cout.flush();
    // A command's own failure code is kept; only a success turns into kExitFileError when the
    // stream has failed.
    if (!std::cout && code == kExitOk) {
      std::cerr << "daviderez " << command.name << ": cannot write to standard output\n";
      return kExitFileError;
    }
    return code;
  }
  // Reached only when no row matched; the names are the candidates that DidYouMean gets for the
  // unknown word.
  std::vector<std::string_view> names;
  for (const Command& command : kCommands) names.push_back(command.name);
  return common::ReportUsageError(
      "daviderez", "unknown command '" + args[0] + "'" + common::DidYouMean(args[0], names));
}

}  // namespace daviderez::cli
