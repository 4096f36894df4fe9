#pragma once
// "daviderez check": the duplicate-coordinate check of a cell-site list from
// the command line, without a display.
//
// With --list it prints each conflict as "P Q" (the two site ids) in the
// order the check meets them and changes nothing. Without it, it asks about
// each conflict on the terminal, as the check window's dialog does:
//   same coords found for different cells.
//   cells are A1 and B2
//   What do you want to do?
//     1  keep A1, delete B2
//     ...
//   choice (1-4, Enter for none):
// An empty line or the end of the input gives no choice. When a choice
// changed the list, it is saved back at the end, replacing the file only
// once the new one is complete; otherwise the file stays as it is.

#include <istream>
#include <ostream>
#include <span>
#include <string>

#include "daviderez/core/duplicate_check.h"

namespace daviderez::cli {

// Runs the command on the words after "check"; returns the exit code.
int RunCheckCommand(std::span<const std::string> args);

// Asks about one conflict on `out` and reads the answer from `in`. Other
// answers than 1 to 4 or an empty line are asked again; the end of `in`
// gives no choice. `echo` repeats the answer read, for input that is not a
// terminal, so that the transcript shows it. A conflict that offers no
// choices is only told: one line is read to go on (so that scripted answers
// stay one line a conflict), whatever it says, and the answer is no choice.
DuplicateChoice AskOnTerminal(const DuplicateConflict& conflict, std::istream& in,
                              std::ostream& out, bool echo);

}  // namespace daviderez::cli
