#pragma once
// `fixview --print`: the viewer without a window, for a terminal or a script.
//
// Connects and reconnects exactly as the window does, and writes a line to
// standard output each time what the window would show changes (PrintLine in
// display/core/print_line.h), flushed at once:
//   trying connection ... then e.g.
//   E 08°07'24"  N 50°07'24"  SOG 12  UTC 123456  sats 7  connected
// Where the window says "connection closed" after a failed attempt, the line
// says why instead: "connection refused", "host not found", ...
// (PositionClient::StateTextWithCause).
// Uses only a QCoreApplication, so it needs no display. SIGINT, SIGTERM and
// SIGHUP (the terminal or ssh session closed) end it with exit code 0;
// nothing else does.

#include <cstdio>

#include "display/client/position_client.h"

namespace display {

// `program` is argv[0]; no other argument reaches Qt. Lines go to `out`.
int RunPrintMode(char* program, const ViewerSettings& settings,
                 const PositionClient::Options& options, std::FILE* out = stdout);

}  // namespace display
