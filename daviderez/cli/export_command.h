#pragma once
// "daviderez export": the markers and texts of overlay files as GeoJSON, KML
// or GPX (overlay_export.h), for other map programs.

#include <span>
#include <string>

namespace daviderez::cli {

// Runs the command on the words after "export"; returns the exit code.
int RunExportCommand(std::span<const std::string> args);

}  // namespace daviderez::cli
