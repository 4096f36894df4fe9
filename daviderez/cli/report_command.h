#pragma once
// "daviderez report": a drive-test report of the track run that the same
// options would make, as one HTML page beside the log.

#include <span>
#include <string>

namespace daviderez::cli {

// Runs the command on the words after "report"; returns the exit code.
// Needs no display.
int RunReportCommand(std::span<const std::string> args);

}  // namespace daviderez::cli
