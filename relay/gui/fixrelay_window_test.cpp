#include "relay/gui/fixrelay_window.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include "common/core/testing/temp_folder.h"

namespace relay {

class FixrelayWindowTest : public QObject {
  Q_OBJECT

 private:
  RelayService::Config Config(bool simulation) {
    RelayService::Config config;
    config.settings.device = folder_.File("no-receiver");
    config.settings.tcp_port = std::string("0");  // any free port
    config.simulation = simulation;
    config.beacon_interval_ms = 50;
    config.log_directory = folder_.File("log");
    return config;
  }

  common::testing::TempFolder folder_;

 private slots:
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
    TfmFixrelay window(service, QStringLiteral("Settings: defaults"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Fixrelay"));
    QVERIFY(!window.windowIcon().availableSizes().isEmpty());
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(window.lbNumConnections->text(), QStringLiteral("..."));
    QCOMPARE(window.lbStatus->text(), QStringLiteral("..."));
    window.show();
    QVERIFY(service.Start().ok());
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, service.ServerPort());
    QTRY_COMPARE(service.ActiveConnections(), 1);
    QTRY_COMPARE(window.lbNumConnections->text(), connections);
    QCOMPARE(window.lbStatus->text(), status);
    QVERIFY(window.width() >= 144 && window.height() >= 37);
  }

  void MinimisingWithoutANotificationAreaKeepsTheWindowReachable() {
    QVERIFY2(!QSystemTrayIcon::isSystemTrayAvailable(), "the offscreen platform has no tray");
    RelayService service(Config(true));
    TfmFixrelay window(service, QString());
    QVERIFY(!window.HasTrayIcon());
    QVERIFY2(window.windowType() == Qt::Window, "without an icon it keeps its taskbar entry");
    window.show();
    window.showMinimized();
    QTest::qWait(50);
    QVERIFY(window.isMinimized());
    QVERIFY(window.isVisible());
  }

  void BesideANotificationIconClosingStillEndsTheRelay() {
    RelayService service(Config(true));
    TfmFixrelay window(service, QString(), nullptr, /*use_tray_icon=*/true);
    QVERIFY(window.HasTrayIcon());
    QCOMPARE(window.windowType(), Qt::Tool);  // no taskbar entry beside the icon
    QSignalSpy closed(&window, &TfmFixrelay::Closed);
    window.show();
    QVERIFY(service.Start().ok());
    window.close();
    window.close();  // a second close while the first says good-bye
    QCOMPARE(closed.count(), 1);
  }

  void AHiddenWindowKeepsItsLabels() {
    RelayService service(Config(true));
    TfmFixrelay window(service, QString());
    QVERIFY(service.Start().ok());
    QTest::qWait(200);  // reports while hidden
    QCOMPARE(window.lbNumConnections->text(), QStringLiteral("..."));
    window.show();
    QTRY_COMPARE(window.lbStatus->text(), QStringLiteral("simulation mode"));
  }

  void ClosingSaysGoodByeToTheClients() {
    RelayService service(Config(false));
    TfmFixrelay window(service, QString());
    window.show();
    QVERIFY(service.Start().ok());
    QTcpSocket client;
    QByteArray received;
    connect(&client, &QTcpSocket::readyRead, [&] { received += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, service.ServerPort());
    QTRY_VERIFY(received.contains("Format is"));
    window.close();
    QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
    QVERIFY2(received.endsWith("199 Fixrelay 0.72 closing. Good bye.\r\n"), received.constData());
  }
};

}  // namespace relay

QTEST_MAIN(relay::FixrelayWindowTest)
#include "fixrelay_window_test.moc"
