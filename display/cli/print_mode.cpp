/*
 * Turns the client's change signals into output lines inside a Qt event loop, which runs until a
 * termination signal makes it quit.
 */
#include "display/cli/print_mode.h"

#include <QCoreApplication>
#include <string>

#include "common/qt/termination_signals.h"
#include "display/core/print_line.h"

namespace display {

int RunPrintMode(char* program, const ViewerSettings& settings,
                 const PositionClient::Options& options, std::FILE* out) {
  // QCoreApplication keeps referring to the count and the array, so both must live as long as app.
  int qt_argc = 1;
  char* qt_argv[] = {program, nullptr};
  QCoreApplication app(qt_argc, qt_argv);
  QCoreApplication::setApplicationName("Fixview");

  if (const common::Status caught =
          common::CallOnTerminationSignals([](int) { QCoreApplication::quit(); });
      !caught.ok()) {
    std::fprintf(stderr, "fixview: cannot catch SIGINT, SIGTERM and SIGHUP: %s\n",
                 caught.reason().c_str());
    return 1;
  }

  PositionClient client(settings, options);
  std::string printed;
  QObject::connect(&client, &PositionClient::shownChanged, [&] {
    std::string line = PrintLine(client.shown(), client.StateTextWithCause());
    // A change signal does not promise a different line, so a repeat of the last one is dropped.
    if (line == printed) return;
    printed = std::move(line);
    std::fwrite(printed.data(), 1, printed.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
  });
  // Must follow the connect: with an unusable port or address, Start reports the failure before
  // the event loop runs, and that line would be lost.
  client.Start();
  return app.exec();
}

}  // namespace display
