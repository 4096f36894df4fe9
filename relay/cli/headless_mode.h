#pragma once
// `fixrelay --headless`: the relay without a window, as a service runs it.
//
// Lists on standard error what the service tells: the port it listens on,
// clients that connect, are refused or leave, the receiver opening or not,
// warnings (e.g. a debug log that cannot be written):
//   fixrelay: listening on TCP port 2947
//   fixrelay: client 127.0.0.1:50312 connected (1 active)
// SIGINT, SIGTERM and SIGHUP say good-bye to every client and end it with
// exit code 0 once they are gone; a port it cannot listen on ends it at
// once with 1.
// Uses only a QCoreApplication, on Qt's plain event loop (QT_NO_GLIB):
// neither Qt Gui nor Qt Widgets is loaded.

#include "relay/io/start_up.h"

namespace relay {

// `argc` and `argv` go to the application object.
int RunHeadlessMode(int argc, char** argv, const StartUp& start);

}  // namespace relay
