#include "daviderez/cli/termination.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "common/core/atomic_file.h"

namespace daviderez::cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> g_stop_wanted{false};  // a StopOnTermination lives
std::atomic<int> g_stop_signal{0};       // the signal that asked for the stop

[[noreturn]] void EndNow(int signal_number) {
  common::RemoveTemporaryFilesNow();
  ::signal(signal_number, SIG_DFL);
  // Inside the handler the signal is blocked; it must reach the program.
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);  // the signal was blocked after all
}

void OnSignal(int signal_number) {
  int none = 0;
  if (g_stop_wanted.load() && g_stop_signal.compare_exchange_strong(none, signal_number)) return;
  EndNow(signal_number);
}

}  // namespace

void InstallTerminationCleanup() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kSignals) sigaddset(&action.sa_mask, signal_number);
  for (int signal_number : kSignals) {
    struct sigaction old {};
    // A signal the shell told the program to ignore (nohup, a background
    // job) stays ignored.
    if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
}

StopOnTermination::StopOnTermination() { g_stop_wanted.store(true); }

StopOnTermination::~StopOnTermination() { g_stop_wanted.store(false); }

bool StopOnTermination::Requested() const { return g_stop_signal.load() != 0; }

const char* StopOnTermination::SignalName() const {
  switch (g_stop_signal.load()) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "";
  }
}

void EndBySignal() {
  if (const int signal_number = g_stop_signal.load(); signal_number != 0) EndNow(signal_number);
}

}  // namespace daviderez::cli
