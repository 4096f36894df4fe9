/*
 * Tests the window against real RelayService objects, with clients and competing servers on local
 * sockets. A case that runs a service builds a configuration, creates the service and its window,
 * calls Start() and then waits with the QTRY macros or a spy, because reports and connections are
 * handled only while the event loop runs. The service is declared before its window throughout, so
 * the window, which holds a reference to it, is destroyed first. The label texts are also checked
 * alone, through the static functions.
 */
#include "relay/gui/fixrelay_window.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include "common/core/testing/temp_folder.h"

namespace relay {

namespace {

// A label of the window by its object name; a missing one ends the run.
QLabel* Label(const FixrelayWindow& window, const char* name) {
  auto* label = window.findChild<QLabel*>(QLatin1String(name));
  if (label == nullptr) qFatal("the window has no label %s", name);
  return label;
}

}  // namespace

// Qt Test runs each private slot as a test and takes the rows for it from the slot of the same
// name ending in _data. Config() stands in the plain private section so that it is not run as a
// test.
class FixrelayWindowTest : public QObject {
  Q_OBJECT

 private:
  RelayService::Config Config(bool simulation) {
    RelayService::Config config;
    // A name inside the temporary folder that no test creates, so no receiver can be opened there.
    config.settings.device = folder_.File("no-receiver");
    config.settings.tcp_port = std::string("0");  // any free port
    config.settings.json_port = std::string("0");  // none
    config.simulation = simulation;
    config.beacon_interval_ms = 50;
    return config;
  }

  common::testing::TempFolder folder_;

 private slots:
  void LabelTextsOfAState_data() {
    QTest::addColumn<bool>("receiver_open");
    QTest::addColumn<bool>("simulation");
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("json");
    QTest::addColumn<QString>("connections");
    QTest::addColumn<QString>("status");
    // The counts are not zero here, to show that the missing source hides them.
    QTest::newRow("no receiver") << false << false << 2 << 1 << "no GPS attached" << "";
    QTest::newRow("simulation without receiver")
        << false << true << 0 << 0 << "0 active connection(s)" << "simulation mode";
    QTest::newRow("receiver") << true << false << 10 << 0 << "10 active connection(s)"
                              << "8 visible Sats (123519.000)";
    QTest::newRow("receiver in simulation")
        << true << true << 1 << 0 << "1 active connection(s)" << "8 visible Sats (123519.000)";
    QTest::newRow("JSON clients beside the relay's own")
        << true << false << 2 << 1 << "2 + 1 JSON active connection(s)" << "8 visible Sats (123519.000)";
    // With no relay clients the two-part form still appears: only the JSON count decides between
    // the forms.
    QTest::newRow("JSON clients alone")
        << false << true << 0 << 32 << "0 + 32 JSON active connection(s)" << "simulation mode";
  }
  void LabelTextsOfAState() {
    QFETCH(bool, receiver_open);
    QFETCH(bool, simulation);
    QFETCH(int, active);
    QFETCH(int, json);
    QFETCH(QString, connections);
    QFETCH(QString, status);
    RelayService::ReportState state;
    state.receiver_open = receiver_open;
    state.simulation = simulation;
    state.active_connections = active;
    state.json_connections = json;
    // The same satellites and time go into every row, so the rows without a receiver also show
    // that these values are then left out.
    state.satellites = 8;
    state.utc_time = "123519.000";
    QCOMPARE(FixrelayWindow::ConnectionsText(state), connections);
    QCOMPARE(FixrelayWindow::StatusText(state), status);
  }

  void LabelsFollowTheReports_data() {
    QTest::addColumn<bool>("simulation");
    QTest::addColumn<QString>("connections");
    QTest::addColumn<QString>("status");
    QTest::newRow("no receiver") << false << "no GPS attached" << "";
    QTest::newRow("simulation without receiver") << true << "1 active connection(s)"
                                                 << "simulation mode";
  }
  void LabelsFollowTheReports() {
    QFETCH(bool, simulation);
    QFETCH(QString, connections);
    QFETCH(QString, status);
    RelayService service(Config(simulation));
    FixrelayWindow window(service, QStringLiteral("Settings: defaults"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Fixrelay"));
    QVERIFY(!window.windowIcon().availableSizes().isEmpty());
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    // The placeholders stand until the first report that finds the window showing.
    QCOMPARE(Label(window, "lbNumConnections")->text(), QStringLiteral("..."));
    QCOMPARE(Label(window, "lbStatus")->text(), QStringLiteral("..."));
    window.show();
    QVERIFY(service.Start().ok());
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, service.ServerPort());
    // The service is asked first, because in the row without a receiver the label reads the same
    // with or without a client.
    QTRY_COMPARE(service.ActiveConnections(), 1);
    QTRY_COMPARE(Label(window, "lbNumConnections")->text(), connections);
    // Needs no retry: onReportSent() sets both labels in one call.
    QCOMPARE(Label(window, "lbStatus")->text(), status);
    QVERIFY(window.width() >= 144 && window.height() >= 37);
    QVERIFY2(!Label(window, "lbListening")->isVisible(), "it listens");
  }

  // A port it cannot listen on: a message box, answered here, and then a
  // line that says so for as long as the relay runs.
  void SaysWhyNobodyCanConnect_data() {
    QTest::addColumn<QString>("taken_on");  // "" : the port is not taken
    QTest::addColumn<QString>("port");       // "taken": the taken one
    QTest::addColumn<QString>("line");       // "%1": the port
    QTest::newRow("taken on all addresses") << "any" << "taken" << "not listening: port %1 in use";
    QTest::newRow("taken on the loopback address") << "loopback" << "taken"
                                                   << "not listening: port %1 in use";
    // Here the port text itself is wrong, so the line must carry the reason instead of "in use".
    QTest::newRow("no port number") << "" << "gps"
                                    << "not listening: port %1: not a port number (0 to 65535)";
  }
  void SaysWhyNobodyCanConnect() {
    QFETCH(QString, taken_on);
    QFETCH(QString, port);
    QFETCH(QString, line);
    QTcpServer other_program;
    RelayService::Config config = Config(false);
    if (!taken_on.isEmpty()) {
      QVERIFY(other_program.listen(taken_on == "any" ? QHostAddress::Any : QHostAddress::LocalHost));
      // Puts the real number in place of "taken". If the system picked 40123, the expected line
      // becomes "not listening: port 40123 in use"; in the last row the port stays "gps".
      port = QString::number(other_program.serverPort());
    }
    config.settings.tcp_port = port.toStdString();
    line = line.arg(port);
    RelayService service(config);
    FixrelayWindow window(service, QString());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Taken once the window is on screen and before Start(), so that any growth measured later
    // comes from the failure line.
    const QSize size_before = window.size();

    const common::Status status = service.Start();
    QVERIFY2(!status.ok(), "the port was not taken after all");
    QVERIFY(service.listen_failure().has_value());
    // True for exactly the rows in which the other server holds the port.
    QCOMPARE(service.listen_failure()->port_in_use, !taken_on.isEmpty());
    QString box_text;
    int boxes = 0;
    QTimer answer;
    // ShowListenError() does not return until its box is answered, so this timer, which fires
    // inside the box's own event loop, has to be running before the call. Firings that find no
    // visible box are passed over, and an accepted box is hidden, so one box is counted once.
    connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      ++boxes;
      box_text = box->text();
      box->accept();
    });
    answer.start(5);
    window.ShowListenError(QString::fromStdString(status.message()));
    answer.stop();
    QCOMPARE(boxes, 1);
    QVERIFY2(box_text.contains(port), qPrintable(box_text));

    // Created after the box is gone, so it waits for a fresh report. That shows the relay still
    // running without its port, and the line outlasting a refresh.
    QSignalSpy reports(&service, &RelayService::reportSent);
    QVERIFY(reports.wait(5000));
    QCOMPARE(Label(window, "lbNumConnections")->text(), QStringLiteral("no GPS attached"));
    QCOMPARE(Label(window, "lbListening")->text(), line);
    QVERIFY(Label(window, "lbListening")->isVisible());
    QVERIFY(window.height() > size_before.height());
    // A label cuts off a text that is too long without any sign of it, so the width the text needs
    // is measured against the room it has.
    const QFontMetrics metrics(Label(window, "lbListening")->font());
    QVERIFY2(metrics.horizontalAdvance(line) <= Label(window, "lbListening")->contentsRect().width(),
             "the line is cut off");
    QVERIFY(Label(window, "lbListening")->geometry().bottom() < window.height());
  }

  // The JSON port: its clients counted beside the relay's own, and a line
  // while it cannot listen.
  void ShowsTheJsonPort() {
    RelayService::Config config = Config(true);
    // Needed because a JSON port of "0" means none in this configuration, unlike the relay's own
    // port.
    config.json_on_any_free_port = true;
    RelayService service(config);
    FixrelayWindow window(service, QString());
    window.show();
    QVERIFY(service.Start().ok());
    QTcpSocket record;
    record.connectToHost(QHostAddress::LocalHost, service.ServerPort());
    QTcpSocket json;
    json.connectToHost(QHostAddress::LocalHost, service.JsonServerPort());
    QTRY_COMPARE(Label(window, "lbNumConnections")->text(),
                 QStringLiteral("1 + 1 JSON active connection(s)"));
    QVERIFY(!Label(window, "lbJsonPort")->isVisible());
    // The label shows a shorter text now; this checks the room the constructor reserved for the
    // longest one.
    const QFontMetrics metrics(Label(window, "lbNumConnections")->font());
    QVERIFY(metrics.horizontalAdvance(QStringLiteral("10 + 32 JSON active connection(s)")) <=
            Label(window, "lbNumConnections")->contentsRect().width());

    // Holds a port picked by the system, which the second service is then told to use for JSON on
    // the same address.
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
    RelayService::Config taken = Config(true);
    taken.settings.json_port = std::to_string(squatter.serverPort());
    taken.settings.json_address = "127.0.0.1";
    RelayService other(taken);
    FixrelayWindow other_window(other, QString());
    other_window.show();
    const QSize size_before = other_window.size();
    // Start() succeeds although the JSON port is taken: that failure is reported only through its
    // own line, and lbListening stays hidden.
    QVERIFY(other.Start().ok());
    const QString line = QStringLiteral("JSON port off: 127.0.0.1 port %1: the bound address is already in use")
                             .arg(squatter.serverPort());
    QTRY_COMPARE(Label(other_window, "lbJsonPort")->text(), line);
    QVERIFY(Label(other_window, "lbJsonPort")->isVisible());
    QVERIFY(!Label(other_window, "lbListening")->isVisible());
    QVERIFY(other_window.height() > size_before.height());
    QVERIFY2(QFontMetrics(Label(other_window, "lbJsonPort")->font()).horizontalAdvance(line) <=
                 Label(other_window, "lbJsonPort")->contentsRect().width(),
             "the line is cut off");
  }

  void MinimisingWithoutANotificationAreaKeepsTheWindowReachable() {
    // The constructor's default for the tray icon follows this value, so the rest of the test
    // holds only where there is no tray.
    QVERIFY2(!QSystemTrayIcon::isSystemTrayAvailable(), "the offscreen platform has no tray");
    RelayService service(Config(true));
    FixrelayWindow window(service, QString());
    QVERIFY(!window.HasTrayIcon());
    QVERIFY2(window.windowType() == Qt::Window, "without an icon it keeps its taskbar entry");
    window.show();
    window.showMinimized();
    // Gives a hide queued by changeEvent() time to run; without an icon none may be queued. A
    // minimised window still counts as visible, a hidden one does not.
    QTest::qWait(50);
    QVERIFY(window.isMinimized());
    QVERIFY(window.isVisible());
  }

  void BesideANotificationIconClosingStillEndsTheRelay() {
    RelayService service(Config(true));
    // The icon is forced on, since the default would leave it out on a platform without a tray.
    FixrelayWindow window(service, QString(), nullptr, /*use_tray_icon=*/true);
    QVERIFY(window.HasTrayIcon());
    QCOMPARE(window.windowType(), Qt::Tool);  // no taskbar entry beside the icon
    QSignalSpy closed(&window, &FixrelayWindow::closed);
    QSignalSpy finished(&service, &RelayService::finished);
    window.show();
    QVERIFY(service.Start().ok());
    window.close();
    window.close();  // a second close while the first says good-bye
    QTRY_COMPARE(finished.count(), 1);
    // No wait of its own is needed, as closed() is emitted straight from finished. The count of
    // one also covers the second close().
    QCOMPARE(closed.count(), 1);
  }

  void AHiddenWindowKeepsItsLabels() {
    RelayService service(Config(true));
    FixrelayWindow window(service, QString());
    QVERIFY(service.Start().ok());
    // Four intervals of 50 ms fit into this wait. onReportSent() returns early while the window is
    // hidden, so the placeholder must survive them.
    QTest::qWait(200);  // reports while hidden
    QCOMPARE(Label(window, "lbNumConnections")->text(), QStringLiteral("..."));
    window.show();
    // Showing the window does not refresh it; the next report does, hence the retry.
    QTRY_COMPARE(Label(window, "lbStatus")->text(), QStringLiteral("simulation mode"));
  }

  void ClosingSaysGoodByeToTheClients() {
    RelayService service(Config(false));
    FixrelayWindow window(service, QString());
    window.show();
    QVERIFY(service.Start().ok());
    QTcpSocket client;
    QByteArray received;
    // TCP may deliver the text in pieces, so they are joined before anything is compared.
    connect(&client, &QTcpSocket::readyRead, [&] { received += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, service.ServerPort());
    // Waits for the greeting, which proves that the service has taken the client; closing sooner
    // could leave nobody to say good-bye to.
    QTRY_VERIFY(received.contains("Format is"));
    window.close();
    // The end of the text is checked only after the connection is down, when nothing more can
    // follow it.
    QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
    QVERIFY2(received.endsWith("199 Fixrelay 0.72 closing. Good bye.\r\n"), received.constData());
  }
};

}  // namespace relay

// Supplies main() with an application object and runs the slots. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(relay::FixrelayWindowTest)
#include "fixrelay_window_test.moc"
