#pragma once
// Ctrl-C, SIGTERM and SIGHUP during a batch command: no temporary file of
// the command is left behind, and the program still ends by the signal, so
// that the shell reports it as usual (130, 143, 129).
//
// After InstallTerminationCleanup, such a signal removes the temporary
// files the command's writers hold open (atomic_file.h) and ends the
// program. While a StopOnTermination lives, the first signal only asks the
// run to stop: the run polls Requested(), ends in order and calls
// EndBySignal; a second signal ends the program at once, as above.

namespace daviderez::cli {

// Installs the handlers; once per process, before a command runs.
void InstallTerminationCleanup();

class StopOnTermination {
 public:
  StopOnTermination();
  ~StopOnTermination();
  StopOnTermination(const StopOnTermination&) = delete;
  StopOnTermination& operator=(const StopOnTermination&) = delete;

  // A signal came; safe to call from any thread.
  bool Requested() const;
  // Which one ("SIGINT"), or "" when none came.
  const char* SignalName() const;
};

// Ends the program by the signal that asked for the stop, as if it had not
// been caught. Does nothing when none came.
void EndBySignal();

}  // namespace daviderez::cli
