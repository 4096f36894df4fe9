// Runs the fixview program with --print against a scripted server, with no
// display and no Qt platform in its environment.

#include <signal.h>

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <string>
#include <vector>

#include "common/core/testing/temp_folder.h"
#include "common/qt/testing/pinned_locale.h"

namespace display {
namespace {

using common::testing::TempFolder;
using common::testing::WriteBytes;

constexpr int kWait_ms = 10000;  // only reached when a test fails

class PrintModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(common::testing::ExpectPinnedLocale());
    ASSERT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection,
                     [this] { peer_ = server_.nextPendingConnection(); });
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
    fixview_.setProcessEnvironment(environment);
    fixview_.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
    fixview_.start(FIXVIEW_PROGRAM, args);
    ASSERT_TRUE(fixview_.waitForStarted(kWait_ms));
  }

  // The next line fixview prints, without its line end; "" when none comes.
  std::string NextLine() {
    if (!QTest::qWaitFor([&] { return fixview_.canReadLine(); }, kWait_ms)) return "";
    return fixview_.readLine().chopped(1).toStdString();
  }

  void Send(const char* bytes) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer_ != nullptr; }, kWait_ms));
    peer_->write(bytes);
    peer_->flush();
  }

  int WaitForExit() {
    EXPECT_TRUE(fixview_.waitForFinished(kWait_ms));
    EXPECT_EQ(fixview_.exitStatus(), QProcess::NormalExit);
    return fixview_.exitCode();
  }

  TempFolder folder_;
  std::string config_;
  QTcpServer server_;
  QTcpSocket* peer_ = nullptr;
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

// Settings come from ./monitor.ini when --config is not given; a --config
// file that is not there ends the viewer, naming it.
TEST_F(PrintModeTest, SettingsFromTheWorkingFolderOrTheNamedFile) {
  WriteBytes(folder_.File("monitor.ini"), common::testing::ReadBytes(config_));
  Start({"--print"});
  EXPECT_EQ(NextLine(), "- --.--  - --.--  SOG 0  UTC 000000  sats 0  trying connection");
  EXPECT_EQ(NextLine(), "- --.--  - --.--  SOG 0  UTC 000000  sats 0  connected");
  ::kill(static_cast<pid_t>(fixview_.processId()), SIGTERM);
  EXPECT_EQ(WaitForExit(), 0);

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
      {{}, 1, "use --print"},  // the window, without a display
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
