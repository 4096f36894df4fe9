#pragma once
// "daviderez track": the track conversion of the measurement log in the
// current working folder, with the window's defaults.

#include <span>
#include <string>

namespace daviderez::cli {

// Runs the command on the words after "track"; returns the exit code.
// Needs no display.
int RunTrackCommand(std::span<const std::string> args);

}  // namespace daviderez::cli
