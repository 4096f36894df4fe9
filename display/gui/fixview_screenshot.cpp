// Renders the viewer's window, connected to a stand-in relay on a loopback
// port that has sent one position line, into a PNG file. Meant for the
// offscreen platform (scripts/screenshot-window).
//
//   fixview_screenshot OUT.png [--decimal]

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPixmap>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "common/core/decimal_separator.h"
#include "display/client/position_client.h"
#include "display/gui/fixview_window.h"

namespace {

// Runs the event loop in slices of up to 20 ms until `done` holds, for about five seconds at most.
// The relay's sockets are served by this same loop, so a plain sleep would never let it answer.
bool WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 5000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: fixview_screenshot OUT.png [--decimal]\n");
    return 2;
  }
  QTcpServer relay;
  // No port is given, so the system picks a free one; serverPort() below knows it only after this
  // call.
  if (!relay.listen(QHostAddress::LocalHost)) {
    std::fprintf(stderr, "fixview_screenshot: cannot listen on a loopback port\n");
    return 1;
  }
  QObject::connect(&relay, &QTcpServer::newConnection, [&relay] {
    QTcpSocket* peer = relay.nextPendingConnection();
    peer->write("101 Fixrelay 0.72 ready.\r\n"
                "200 102131.000 E8.12345 N50.12345 12 7\r\n");
  });

  display::PositionClient::Options options;
  options.decimal_separator = common::SystemDecimalSeparator();
  options.decimal_degrees = argc > 2 && std::strcmp(argv[2], "--decimal") == 0;
  display::PositionClient client({std::to_string(relay.serverPort()), "127.0.0.1"}, options);
  display::FixviewWindow window(&client);
  // Showing the window delivers its first show event, which starts the client.
  window.show();
  // The 7 is the satellite count that ends the position line sent above; once it is shown, that
  // line has been read.
  if (!WaitUntil([&] { return client.shown().num_sats == 7; })) {
    std::fprintf(stderr, "fixview_screenshot: no position line arrived\n");
    return 1;
  }
  // With no format given, the file name's suffix picks it.
  if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "fixview_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
