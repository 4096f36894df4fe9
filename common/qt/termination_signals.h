#pragma once
// Turns SIGINT, SIGTERM and SIGHUP into a call on the event loop's thread,
// so that a program can say good-bye to its peers and end with exit code 0
// instead of being killed in the middle of a write. SIGHUP is among them
// because it is how a program started from an ssh session or a terminal
// learns that the session has closed: for these programs that is a request
// to end, like Ctrl+C. A SIGHUP that is ignored at the call (the program
// was started under nohup) stays ignored.
//
// The signal handler only writes one byte to a pipe; a QSocketNotifier on
// the other end calls `on_signal` from the event loop, once per signal.
// Call once per process, after the application object exists; `on_signal`
// must stay valid for the rest of the run. When the signals cannot be caught
// (no pipe could be made) an IoError carries the system's reason alone; they
// then end the process as usual.

#include <functional>

#include "common/core/status.h"

namespace common {

Status CallOnTerminationSignals(std::function<void(int signal_number)> on_signal);

}  // namespace common
