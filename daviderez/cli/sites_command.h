#pragma once
// "daviderez sites": the cell-site conversion from the command line, with
// the window's defaults, in the current working folder.

#include <span>
#include <string>

namespace daviderez::cli {

// Runs the command on the words after "sites"; returns the exit code.
int RunSitesCommand(std::span<const std::string> args);

}  // namespace daviderez::cli
