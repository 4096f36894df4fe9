// fixview --print against the real gpsd daemon (Debian's package "gpsd"):
// gpsd reads a receiver capture replayed through a pseudo-terminal and
// serves it on a loopback port; the viewer shows the capture's position,
// speed, time and satellites. gpsd stopped is seen as "connection closed",
// and gpsd started again on the same port is found again by the watchdog.
// A machine without gpsd fails this test: scripts/install-deps installs it.
// The viewer against the relay's own JSON port: fixview_with_relay_test.sh.

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "common/core/testing/temp_folder.h"
#include "common/qt/testing/pinned_locale.h"
#include "relay/tests/capture_file.h"

namespace {

using common::testing::TempFolder;
using common::testing::WriteBytes;

constexpr int kWaitMs = 30000;  // only reached when a test fails

// A receiver on a pseudo-terminal: the capture's sentences, again and again,
// one every 50 ms, on the master side; gpsd opens the slave side by its path.
// The test keeps the slave open too, so the terminal outlives gpsd.
class ReplayedReceiver {
 public:
  explicit ReplayedReceiver(const std::string& capture)
      : sentences_(relay::testing::ReceiverLines(capture)) {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    path_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // gpsd drops root before it opens the device.
    ::chmod(name, 0666);
    QObject::connect(&timer_, &QTimer::timeout, [this] { WriteNext(); });
    timer_.start(50);
  }
  ~ReplayedReceiver() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  const std::string& path() const { return path_; }
  bool Ok() const { return !path_.empty() && !sentences_.empty(); }

 private:
  void WriteNext() {
    const std::string bytes = sentences_[next_] + "\r\n";
    // While nobody reads, the terminal's queue fills and a sentence is lost,
    // as it would be from a real receiver.
    if (::write(master_, bytes.data(), bytes.size()) < 0) return;
    next_ = (next_ + 1) % sentences_.size();
  }

  std::vector<std::string> sentences_;
  size_t next_ = 0;
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  QTimer timer_;
};

// True once something accepts connections on the loopback port.
bool Listening(quint16 port) {
  QTcpSocket probe;
  probe.connectToHost(QHostAddress::LocalHost, port);
  return probe.waitForConnected(1000);
}

class FixviewWithGpsdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(common::testing::ExpectPinnedLocale());
    gpsd_program_ = QStandardPaths::findExecutable("gpsd", {"/usr/sbin", "/usr/bin", "/sbin"});
    ASSERT_FALSE(gpsd_program_.isEmpty()) << "gpsd is not installed (scripts/install-deps)";
    ASSERT_TRUE(receiver_.Ok()) << "no pseudo-terminal, or no capture";
  }
  void TearDown() override {
    for (QProcess* process : {&fixview_, &gpsd_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->kill();
      process->waitForFinished();
    }
  }

  // Starts gpsd in the foreground on `port` (0: a free one) with the
  // receiver; returns the port once gpsd listens on it, 0 if it never does.
  quint16 StartGpsd(quint16 port) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      quint16 try_port = port;
      if (try_port == 0) {
        QTcpServer free_port;
        free_port.listen(QHostAddress::LocalHost);
        try_port = free_port.serverPort();
      }
      gpsd_.setProcessChannelMode(QProcess::MergedChannels);
      gpsd_.start(gpsd_program_, {"-N", "-n", "-S", QString::number(try_port),
                                  QString::fromStdString(receiver_.path())});
      if (!gpsd_.waitForStarted(kWaitMs)) return 0;
      if (QTest::qWaitFor(
              [&] { return gpsd_.state() != QProcess::Running || Listening(try_port); },
              kWaitMs) &&
          gpsd_.state() == QProcess::Running) {
        return try_port;
      }
      gpsd_log_ += gpsd_.readAll().toStdString();
      gpsd_.kill();
      gpsd_.waitForFinished();
      if (port != 0) break;  // only a port of our choosing may be another
    }
    return 0;
  }

  void StartFixview(quint16 port) {
    const std::string config = folder_.File("viewer.ini");
    WriteBytes(config, "[monitor]\nusegps_addr=127.0.0.1\nusegps_port=" + std::to_string(port) + "\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(name);
    }
    fixview_.setProcessEnvironment(environment);
    fixview_.start(FIXVIEW_PROGRAM, {"--print", "--config", QString::fromStdString(config)});
    ASSERT_TRUE(fixview_.waitForStarted(kWaitMs));
  }

  // Reads fixview's lines until one matches `pattern`; true when one did.
  bool AwaitLine(const QString& pattern) {
    const QRegularExpression expression(pattern);
    return QTest::qWaitFor(
        [&] {
          while (fixview_.canReadLine()) {
            const QString line = QString::fromUtf8(fixview_.readLine()).chopped(1);
            printed_ += line.toStdString() + "\n";
            if (expression.match(line).hasMatch()) return true;
          }
          return false;
        },
        kWaitMs);
  }
  std::string Printed() { return "fixview printed:\n" + printed_ + "gpsd said:\n" + gpsd_log_; }

  TempFolder folder_;
  ReplayedReceiver receiver_{"mtk-3329.log"};
  QString gpsd_program_;
  QProcess gpsd_;
  QProcess fixview_;
  std::string printed_;
  std::string gpsd_log_;
};

TEST_F(FixviewWithGpsdTest, ShowsTheCaptureAndFindsGpsdAgain) {
  const quint16 port = StartGpsd(0);
  ASSERT_NE(port, 0) << Printed();
  ASSERT_NO_FATAL_FAILURE(StartFixview(port));

  // The capture: 51°29.062' N, 6°32.291' E, 0.16 to 0.33 kn, 10:21:27 to
  // 10:21:31 UTC, 4 satellites in use.
  const QString position = QString::fromUtf8(
      "^E 06°32'17\"  N 51°29'03\"  SOG [01]  UTC 1021(2[7-9]|3[01])  sats 4  connected$");
  ASSERT_TRUE(AwaitLine(position)) << Printed();

  gpsd_.terminate();
  ASSERT_TRUE(gpsd_.waitForFinished(kWaitMs));
  ASSERT_TRUE(AwaitLine("  connection closed$")) << Printed();

  ASSERT_EQ(StartGpsd(port), port) << "gpsd did not start again on port " << port << "\n"
                                   << Printed();
  ASSERT_TRUE(AwaitLine(position)) << "the viewer did not find gpsd again\n" << Printed();

  ::kill(static_cast<pid_t>(fixview_.processId()), SIGTERM);
  ASSERT_TRUE(fixview_.waitForFinished(kWaitMs));
  EXPECT_EQ(fixview_.exitCode(), 0);
  EXPECT_EQ(fixview_.readAllStandardError().toStdString(), "");
}

}  // namespace
