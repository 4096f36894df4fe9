/*
 * Runs the duplicate check from a terminal or a script. RunCheckCommand reads the options and then
 * either prints the conflicts or hands RunDuplicateCheck a callback that asks about each one
 * through AskOnTerminal. The questions use the streams they are given, so they can be driven
 * without a terminal.
 */
#include "daviderez/cli/check_command.h"

#include <unistd.h>

#include <iostream>

#include "common/core/number_text.h"
#include "common/core/command_line.h"
#include "daviderez/cli/command_start.h"
#include "daviderez/core/cell_site_list.h"
#include "daviderez/core/duplicate_check.h"

namespace daviderez::cli {

namespace {

// The help text is built from the same constant that ReadCheckSettings falls back to, so the two
// cannot disagree. The option names here must match those looked up there.
const CommandSpec kCheckCommand = {
    .program = "daviderez",
    .name = "check",
    .summary = "Looks for cells of a cell-site list that share one position and asks, pair by pair,\n"
    "which site to keep, delete or merge; saves the list back when a choice changed it.",
    .options = {
        {"source", OptionSpec::Kind::kFile, "FILE",
         "cell-site list (default " + std::string(kDefaultCellSiteListPath) + ")"},
        {"list", OptionSpec::Kind::kFlag, "",
         "only print each conflict as \"P Q\" (two site ids) and change nothing"},
    }};

// What the command does: the list it checks, and whether it only lists.
struct CheckSettings {
  std::string path;
  bool list_only = false;
};

StatusOr<CheckSettings> ReadCheckSettings(const ParsedOptions& options) {
  return CheckSettings{options.Value("source", kDefaultCellSiteListPath), options.Has("list")};
}

// Conflicts go to standard output only once the whole listing has succeeded, so a failure prints
// no partial list.
int ListConflicts(const std::string& path) {
  StatusOr<std::vector<DuplicateConflict>> conflicts = ListDuplicateConflicts(path);
  if (!conflicts.ok()) return ReportFileError("check", conflicts.status().message());
  for (const DuplicateConflict& c : *conflicts) std::cout << c.first << " " << c.second << "\n";
  return kExitOk;
}

}  // namespace

DuplicateChoice AskOnTerminal(const DuplicateConflict& conflict, std::istream& in,
                              std::ostream& out, bool echo) {
  // The message's carriage return breaks its line; on a terminal that is a newline.
  std::string message = DuplicateConflictMessage(conflict);
  for (char& c : message)
    if (c == '\r') c = '\n';
  // The line read here is thrown away; even "1" gives no choice.
  if (!OffersChoices(conflict)) {
    out << message << "\nnothing to choose; Enter to go on: " << std::flush;
    std::string line;
    if (!std::getline(in, line)) {
      out << "\n";
    } else if (echo) {
      out << common::TrimControl(line) << "\n";
    }
    return DuplicateChoice::kNoChoice;
  }
  out << message << "\nWhat do you want to do?\n";
  // Captions are numbered from 1 in array order, and the answer below is mapped back the same way:
  // "3" gives index 2. The prompt and the range check spell out 1 to 4, so a change to the number
  // of choices must touch them too.
  for (size_t i = 0; i < std::size(kDuplicateChoices); ++i)
    out << "  " << i + 1 << "  " << DuplicateChoiceCaption(conflict, kDuplicateChoices[i]) << "\n";
  for (;;) {
    out << "choice (1-4, Enter for none): " << std::flush;
    std::string line;
    // End of input has to leave the loop, or a script that runs out of answers would be asked
    // forever.
    if (!std::getline(in, line)) {
      out << "\n";
      return DuplicateChoice::kNoChoice;
    }
    line = std::string(common::TrimControl(line));
    if (echo) out << line << "\n";
    if (line.empty()) return DuplicateChoice::kNoChoice;
    // The length is checked as well, so "12" is asked again instead of being taken as 1.
    if (line.size() == 1 && line[0] >= '1' && line[0] <= '4')
      return kDuplicateChoices[line[0] - '1'];
    out << "please answer 1, 2, 3, 4 or Enter\n";
  }
}

int RunCheckCommand(std::span<const std::string> args) {
  StartedCommand started = StartCommand(kCheckCommand, args, ReadCheckSettings);
  // Set when the command is already over, for instance after --help; the settings are used only
  // past this point.
  if (started.ended) return *started.ended;
  const std::string& path = started.settings.path;
  if (started.settings.list_only) return ListConflicts(path);

  // A terminal shows what is typed by itself, so the answer is repeated only for piped or
  // redirected input.
  const bool echo = ::isatty(STDIN_FILENO) == 0;
  DuplicateCheckCallbacks callbacks;
  callbacks.decide = [&](const DuplicateConflict& conflict) {
    DuplicateChoice choice = AskOnTerminal(conflict, std::cin, std::cout, echo);
    std::cout << "\n";
    return choice;
  };
  DuplicateCheckResult result = RunDuplicateCheck(path, callbacks);
  if (!result.status.ok()) return ReportFileError("check", result.status.message());
  std::cout << DuplicateCheckSummary(result, path) << "\n";
  return kExitOk;
}

}  // namespace daviderez::cli
