/*
 * Carries signals from a handler to the event loop through a pipe. The handler writes the signal's
 * number as one byte, and the notifier's slot reads the bytes and passes each to `on_signal`. The
 * pipe and the notifier are set up before the handlers, so a handler has somewhere to write.
 */
#include "common/qt/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace common {
namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Global because a signal handler is given no context of its own.
int signal_pipe[2] = {-1, -1};

extern "C" void WriteSignalNumber(int signal_number) {
  // The handler may interrupt code that is about to read errno, and write can change it.
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] ssize_t n = ::write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

Status CallOnTerminationSignals(std::function<void(int signal_number)> on_signal) {
  // Non-blocking at both ends: a full pipe cannot hold up the handler, and the slot's read loop
  // ends once the pipe is empty.
  if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return Status::IoError(ErrnoText(errno));
  auto* notifier =
      new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                   [on_signal = std::move(on_signal)] {
                     unsigned char byte = 0;
                     while (::read(signal_pipe[0], &byte, 1) == 1) on_signal(byte);
                   });
  struct sigaction action = {};
  action.sa_handler = WriteSignalNumber;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal_number : kTerminationSignals) {
    struct sigaction before = {};
    // Asks for the present action without changing it.
    if (::sigaction(signal_number, nullptr, &before) != 0) return Status::IoError(ErrnoText(errno));
    // Started under nohup: the hang-up was meant to pass it by.
    if (signal_number == SIGHUP && before.sa_handler == SIG_IGN) continue;
    if (::sigaction(signal_number, &action, nullptr) != 0) return Status::IoError(ErrnoText(errno));
  }
  return Status::Ok();
}

}  // namespace common
