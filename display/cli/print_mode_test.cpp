// Runs the fixview program with --print against a scripted server, with no
// display and no Qt platform in its environment.

#include <signal.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "common/core/testing/temp_folder.h"
#include "common/qt/testing/pinned_locale.h"

namespace display {
namespace {

using common::testing::TempFolder;
using common::testing::WriteBytes;

constexpr int kWaitMs = 10000;  // only reached when a test fails

class PrintModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(common::testing::ExpectPinnedLocale());
    ASSERT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      peer_ = server_.nextPendingConnection();
      ++connections_;
      if (!on_connect_.empty()) {
        peer_->write(on_connect_.data(), static_cast<qint64>(on_connect_.size()));
        peer_->flush();
      }
    });
    config_ = folder_.File("car.ini");
    WriteBytes(config_, "[monitor]\r\nusegps_port=" + std::to_string(server_.serverPort()) +
                            "\r\nusegps_addr=127.0.0.1\r\n");
  }
  void TearDown() override {
    if (fixview_.state() != QProcess::NotRunning) {
      fixview_.kill();
      fixview_.waitForFinished();
    }
  }

  // Starts fixview in the test's folder; the locale is the run's. The
  // user's and the system's monitor.ini are looked for in that folder too,
  // where there is none.
  void Start(const QStringList& args) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME"}) {
      environment.remove(name);
    }
    environment.insert("HOME", QString::fromStdString(folder_.File("home")));
    environment.insert("KARVEX_TEST_ETC_DIR", QString::fromStdString(folder_.File("etc")));
    if (clock_speed_ > 1) {
      environment.insert("KARVEX_TEST_CLOCK_SPEED", QString::number(clock_speed_));
    }
    fixview_.setProcessEnvironment(environment);
    fixview_.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
    fixview_.start(FIXVIEW_PROGRAM, args);
    ASSERT_TRUE(fixview_.waitForStarted(kWaitMs));
  }

  // The next line fixview prints, without its line end; "" when none comes.
  std::string NextLine() {
    if (!QTest::qWaitFor([&] { return fixview_.canReadLine(); }, kWaitMs)) return "";
    return fixview_.readLine().chopped(1).toStdString();
  }

  void Send(const char* bytes) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer_ != nullptr; }, kWaitMs));
    peer_->write(bytes);
    peer_->flush();
  }

  int WaitForExit() {
    EXPECT_TRUE(fixview_.waitForFinished(kWaitMs));
    EXPECT_EQ(fixview_.exitStatus(), QProcess::NormalExit);
    return fixview_.exitCode();
  }

  TempFolder folder_;
  std::string config_;
  QTcpServer server_;
  QTcpSocket* peer_ = nullptr;  // the last connection
  int connections_ = 0;
  std::string on_connect_;  // what the server sends each connection at once
  int clock_speed_ = 1;     // KARVEX_TEST_CLOCK_SPEED
  QProcess fixview_;
};

TEST_F(PrintModeTest, PrintsALineForEachChangeAndEndsCleanlyOnSignals) {
  struct SignalCase {
    const char* name;
    int signal;
  };
  for (const SignalCase& c : {SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT},
                              SignalCase{"SIGHUP", SIGHUP}}) {
    SCOPED_TRACE(c.name);
    peer_ = nullptr;
    Start({"--print", "--config", QString::fromStdString(config_)});
    EXPECT_EQ(NextLine(), "- --.--  - --.--  SOG 0  UTC 000000  sats 0  trying connection");
    EXPECT_EQ(NextLine(), "- --.--  - --.--  SOG 0  UTC 000000  sats 0  connected");

    Send("101 Fixrelay 0.72 ready.\r\n101 Format is: Status GPStime LON LAT Speed Sats\r\n");
    EXPECT_EQ(NextLine(), "- --.-----  - --.-----  SOG 0  UTC 000000  sats 0  connected");
    Send("200 123456 E8.12345 N50.12345 12 7\r\n200 123456 E8.12345 N50.12345 12 7\r\n"
         "200 123457 E8.12345 N50.12345 12 12\r\n");
    EXPECT_EQ(NextLine(), "E 08°07'24\"  N 50°07'24\"  SOG 12  UTC 123456  sats 7  connected");
    EXPECT_EQ(NextLine(), "E 08°07'24\"  N 50°07'24\"  SOG 12  UTC 123457  sats 10  connected");

    ::kill(static_cast<pid_t>(fixview_.processId()), c.signal);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_EQ(fixview_.readAll().toStdString(), "") << "a line printed twice";
    EXPECT_EQ(fixview_.readAllStandardError().toStdString(), "");
  }
}

TEST_F(PrintModeTest, DecimalDegreesWithTheHostsSeparator) {
  Start({"--print", "--decimal", "--config=" + QString::fromStdString(config_)});
  EXPECT_EQ(NextLine(), "- --.--  - --.--  SOG 0  UTC 000000  sats 0  trying connection");
  EXPECT_EQ(NextLine(), "- --.--  - --.--  SOG 0  UTC 000000  sats 0  connected");
  Send("101 Fixrelay 0.72 ready.\r\n");
  EXPECT_EQ(NextLine(), "- --.-----  - --.-----  SOG 0  UTC 000000  sats 0  connected");
  Send("290 101112 E8,12345 N50,12345 0 9\r\n");
  const std::string point(1, common::testing::expected_decimal_separator);
  EXPECT_EQ(NextLine(), "E  8" + point + "12345°  N 50" + point +
                            "12345°  SOG 0  UTC 101112  sats 9  connected");
  Send("199 Fixrelay 0.72 closing. Good bye.\r\n");
  peer_->disconnectFromHost();
  EXPECT_EQ(NextLine(), "- --.-----  - --.-----  SOG 0  UTC 000000  sats 0  connected");
  EXPECT_EQ(NextLine(), "- --.-----  - --.-----  SOG 0  UTC 000000  sats 0  connection closed");
  ::kill(static_cast<pid_t>(fixview_.processId()), SIGTERM);
  EXPECT_EQ(WaitForExit(), 0);
}

// What fixview prints before its first line and after the relay's greeting.
constexpr char kInitial[] = "- --.--  - --.--  SOG 0  UTC 000000  sats 0  ";
constexpr char kPlaceholders[] = "- --.-----  - --.-----  SOG 0  UTC 000000  sats 0  ";
constexpr char kWorked[] = "E 08°07'24\"  N 50°07'24\"  SOG 12  UTC 123456  sats 7  ";

// The state says what is so now, against servers that do not behave like
// the relay: silent from the start, silent for 12 s in the middle, a web
// server's answer, an ssh banner. The viewer's clock runs 20 times as fast,
// so ten seconds pass in half a second; no case depends on how fast the
// machine is, only on the order of what it prints.
TEST_F(PrintModeTest, StateFollowsWhatTheServerDoesNow) {
  enum class Do {
    kPrinted,        // the next line printed is `text`
    kTimeoutAfter,   // the next line is `text`, not sooner than 10 s after
                     // the server last sent anything (or the viewer started)
    kSend,           // the server sends `text` on the last connection
    kPauseRest,      // waits until 12 s have passed since the server last sent
    kClosedByViewer,  // the viewer has closed the last connection
    kQuietFor30s,    // 30 s: nothing printed, no new connection
  };
  struct Step {
    Do what;
    std::string text;
  };
  struct ServerCase {
    const char* name;
    std::string on_connect;
    std::vector<Step> steps;
  };
  const std::string greeting =
      "101 Fixrelay 0.72 ready.\r\n101 Format is: Status GPStime LON LAT Speed Sats\r\n";
  const std::string http =
      "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: 11\r\n"
      "Connection: close\r\n\r\nBad Request";
  const std::string ssh = "SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3\r\n";
  const std::string trying = std::string(kInitial) + "trying connection";
  const std::string connected = std::string(kInitial) + "connected";
  const std::string refused = std::string(kInitial) + "not a position server";
  // Neither protocol: the viewer closes the connection, says why until its
  // next attempt, and makes that attempt.
  const std::vector<Step> dropped_and_tried_again = {
      {Do::kPrinted, trying}, {Do::kPrinted, connected}, {Do::kPrinted, refused},
      {Do::kClosedByViewer, ""},
      {Do::kPrinted, trying}, {Do::kPrinted, connected}, {Do::kPrinted, refused},
      {Do::kClosedByViewer, ""}};
  const ServerCase cases[] = {
      {"silent from the start: timeout counted from the connection, which stays open",
       "",
       {{Do::kPrinted, trying},
        {Do::kPrinted, connected},
        {Do::kTimeoutAfter, std::string(kInitial) + "timeout"},
        {Do::kQuietFor30s, ""}}},
      {"a pause of 12 s: timeout, then connected with the next line",
       greeting,
       {{Do::kPrinted, trying},
        {Do::kPrinted, connected},
        {Do::kPrinted, std::string(kPlaceholders) + "connected"},
        {Do::kSend, "200 123456 E8.12345 N50.12345 12 7\r\n"},
        {Do::kPrinted, std::string(kWorked) + "connected"},
        {Do::kTimeoutAfter, std::string(kWorked) + "timeout"},
        {Do::kPauseRest, ""},
        {Do::kSend, "200 123458 E8.12345 N50.12345 12 7\r\n"},
        {Do::kPrinted, "E 08°07'24\"  N 50°07'24\"  SOG 12  UTC 123458  sats 7  connected"}}},
      {"a web server's answer", http, dropped_and_tried_again},
      {"an ssh banner", ssh, dropped_and_tried_again},
  };
  clock_speed_ = 20;
  const qint64 viewer_second_ms = 1000 / clock_speed_;
  for (const ServerCase& c : cases) {
    SCOPED_TRACE(c.name);
    peer_ = nullptr;
    connections_ = 0;
    on_connect_ = c.on_connect;
    QElapsedTimer since_sent;  // since the server last sent, or fixview started
    since_sent.start();
    Start({"--print", "--config", QString::fromStdString(config_)});
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.text);
      switch (step.what) {
        case Do::kPrinted:
          EXPECT_EQ(NextLine(), step.text);
          break;
        case Do::kTimeoutAfter:
          EXPECT_EQ(NextLine(), step.text);
          EXPECT_GE(since_sent.elapsed(), 10 * viewer_second_ms) << "timeout too soon";
          break;
        case Do::kSend:
          Send(step.text.c_str());
          since_sent.start();
          break;
        case Do::kPauseRest:
          QTest::qWait(
              static_cast<int>(std::max<qint64>(0, 12 * viewer_second_ms - since_sent.elapsed())));
          break;
        case Do::kClosedByViewer:
          ASSERT_NE(peer_, nullptr);
          EXPECT_TRUE(QTest::qWaitFor(
              [&] { return peer_->state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
          break;
        case Do::kQuietFor30s: {
          const int connections = connections_;
          QTest::qWait(static_cast<int>(30 * viewer_second_ms));
          EXPECT_FALSE(fixview_.canReadLine()) << fixview_.readLine().toStdString();
          EXPECT_EQ(connections_, connections);
          EXPECT_EQ(peer_->state(), QAbstractSocket::ConnectedState);
          break;
        }
      }
      if (HasFatalFailure()) break;
    }
    ::kill(static_cast<pid_t>(fixview_.processId()), SIGTERM);
    EXPECT_EQ(WaitForExit(), 0);
  }
}

// Settings come from ./monitor.ini when --config is not given; a --config
// file that is not there ends the viewer, naming it.
TEST_F(PrintModeTest, SettingsFromTheWorkingFolderOrTheNamedFile) {
  // Same contents as car.ini, under the default name in the folder that Start makes the working
  // directory.
  WriteBytes(folder_.File("monitor.ini"), common::testing::ReadBytes(config_));
  Start({"--print"});
  EXPECT_EQ(NextLine(), "- --.--  - --.--  SOG 0  UTC 000000  sats 0  trying connection");
  EXPECT_EQ(NextLine(), "- --.--  - --.--  SOG 0  UTC 000000  sats 0  connected");
  ::kill(static_cast<pid_t>(fixview_.processId()), SIGTERM);
  EXPECT_EQ(WaitForExit(), 0);

  // The same QProcess can start again because WaitForExit has seen the first run end. Nothing may
  // reach standard output, not even the first state line.
  Start({"--print", "--config", "typo.ini"});
  EXPECT_EQ(WaitForExit(), 1);
  EXPECT_EQ(fixview_.readAllStandardOutput().toStdString(), "");
  EXPECT_NE(fixview_.readAllStandardError().indexOf("typo.ini"), -1);
}

TEST_F(PrintModeTest, WithoutDisplayHelpAndErrorsStillSpeak) {
  struct ArgsCase {
    QStringList args;
    int exit_code;
    const char* output_has;  // in standard output, or in standard error on error
  };
  const ArgsCase cases[] = {
      {{"--help"}, 0, "usegps_addr="},
      {{"--help"}, 0, "[monitor]"},
      {{"--frobnicate"}, 2, "unknown option --frobnicate"},
      {{"--config"}, 2, "--config needs a file name"},
      {{}, 2, "use --print"},  // the window, without a display
  };
  for (const ArgsCase& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    Start(c.args);
    EXPECT_EQ(WaitForExit(), c.exit_code);
    const QByteArray output =
        c.exit_code == 0 ? fixview_.readAllStandardOutput() : fixview_.readAllStandardError();
    EXPECT_NE(output.indexOf(c.output_has), -1) << output.toStdString();
  }
}

}  // namespace
}  // namespace display
