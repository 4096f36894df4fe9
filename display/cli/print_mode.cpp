#include "display/cli/print_mode.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <string>

#include "display/core/print_line.h"

namespace display {
namespace {

// Self-pipe: the handler only writes a byte; the event loop sees it.
int g_signal_pipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(g_signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

bool InstallStopSignals() {
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

}  // namespace

int RunPrintMode(char* program, const ViewerSettings& settings,
                 const PositionClient::Options& options, std::FILE* out) {
  int qt_argc = 1;
  char* qt_argv[] = {program, nullptr};
  QCoreApplication app(qt_argc, qt_argv);
  QCoreApplication::setApplicationName("Fixview");

  if (!InstallStopSignals()) {
    std::perror("fixview: cannot catch SIGINT and SIGTERM");
    return 1;
  }
  QSocketNotifier stop(g_signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });

  PositionClient client(settings, options);
  std::string printed;
  QObject::connect(&client, &PositionClient::shownChanged, [&] {
    std::string line = PrintLine(client.Shown(), client.StateText());
    if (line == printed) return;
    printed = std::move(line);
    std::fwrite(printed.data(), 1, printed.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
  });
  client.Start();
  return app.exec();
}

}  // namespace display
