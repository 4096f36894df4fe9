// Renders the relay's window as it looks with a client connected, into a
// PNG file. Meant for the offscreen platform (scripts/screenshot-window).
//
//   fixrelay_screenshot OUT.png

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QTcpSocket>
#include <cstdio>

#include "relay/gui/fixrelay_window.h"

// Events are pumped by hand instead of through exec(), since the program needs to run only until
// its own client shows up in the window.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: fixrelay_screenshot OUT.png\n");
    return 2;
  }
  relay::RelayService::Config config;
  config.settings.device = "/nonexistent";
  // With port 0 the system picks a free port, so ServerPort() is asked only after Start().
  config.settings.tcp_port = std::string("0");
  config.settings.json_port = std::string("0");
  config.simulation = true;
  config.beacon_interval_ms = 50;
  relay::RelayService service(config);
  relay::FixrelayWindow window(service, QString());
  window.show();
  if (!service.Start().ok()) return 1;
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, service.ServerPort());
  QElapsedTimer waited;
  waited.start();
  const auto* connections = window.findChild<QLabel*>(QStringLiteral("lbNumConnections"));
  // The text must match exactly. After five seconds the picture is taken anyway, with whatever the
  // labels show then.
  while (connections->text() != "1 active connection(s)" && waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
