#pragma once
// Runs the viewer with its window: creates the application object (which
// needs a display), the client and its FixviewWindow, shows the window and
// runs the event loop until the window is closed, or SIGINT, SIGTERM or
// SIGHUP close it (exit code 0 for all of these). Returns the exit code.
// The window's tool tip is `settings_note` (ViewerSettingsNote: which
// monitor.ini and which server).

#include <string>

#include "display/client/position_client.h"

namespace display {

// `program` is argv[0]; no other argument reaches Qt.
int RunWindowMode(char* program, const ViewerSettings& settings, const std::string& settings_note,
                  const PositionClient::Options& options);

}  // namespace display
