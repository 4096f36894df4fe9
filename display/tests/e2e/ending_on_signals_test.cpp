// Each front end that runs until it is stopped, stopped by each signal that
// asks a program to end (SIGINT, SIGTERM, SIGHUP), as the real programs run:
// a normal exit with code 0 and, for the relay, every client of both ports
// told good-bye before its connection closes.
//
// Runs in a network namespace of its own (CMake starts it under
// `unshare --map-root-user --net`), where nothing else listens. The relay's
// JSON port cannot be left to the kernel (jsonport=0 switches it off), so it
// is the default, 2948, which no other program can hold in here; the relay
// window, which writes no start-up line, listens on the default 2947 for the
// same reason. The headless relay is given ipport=0 and says which port it
// got on standard error.

#include <signal.h>

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/core/testing/temp_folder.h"
#include "relay/tests/e2e/line_client.h"

namespace display {
namespace {

using common::testing::TempFolder;
using common::testing::WriteBytes;
using relay::testing::LineClient;
using relay::testing::WaitFor;

constexpr int kWaitMs = 20000;  // only reached when a test fails
constexpr quint16 kWindowRecordPort = 2947;
constexpr quint16 kJsonPort = 2948;
constexpr char kGreeting[] = "101 Fixrelay 0.72 ready.";
constexpr char kGoodBye[] = "199 Fixrelay 0.72 closing. Good bye.";
constexpr char kWatch[] = "?WATCH={\"enable\":true,\"json\":true};\n";

// Whether some TCP socket listens in this network namespace.
bool AnySocketListens() {
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      if (state == "0A") return true;  // TCP_LISTEN
    }
  }
  return false;
}

// Whether process `pid` ignores `signal_number` (/proc/PID/status, SigIgn).
bool Ignores(qint64 pid, int signal_number) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("SigIgn:", 0) == 0) {
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal_number - 1) & 1) != 0;
    }
  }
  ADD_FAILURE() << "no SigIgn line for process " << pid;
  return false;
}

// A client of `port` that is connected, retrying while nothing listens yet.
std::unique_ptr<LineClient> ConnectedClient(quint16 port) {
  for (int attempt = 0;; ++attempt) {
    auto client = std::make_unique<LineClient>(port);
    if (client->socket().waitForConnected(1000) || attempt * 50 > kWaitMs) return client;
    QTest::qWait(50);
  }
}

enum class Program { kHeadlessRelay, kRelayWindow, kViewerWindow };

struct SignalCase {
  const char* name;
  int signal;
};
constexpr SignalCase kSignals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

class EndingOnSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(AnySocketListens())
        << "this test runs in a network namespace of its own, where nothing listens";
    ASSERT_TRUE(viewer_server_.listen(QHostAddress::LocalHost));
    WriteBytes(folder_.File("headless.ini"),
               "[gpsd]\r\nipport=0\r\ndevice=" + folder_.File("no-receiver") + "\r\n");
    WriteBytes(folder_.File("window.ini"), "[gpsd]\r\nipport=" +
                                               std::to_string(kWindowRecordPort) + "\r\ndevice=" +
                                               folder_.File("no-receiver") + "\r\n");
    WriteBytes(folder_.File("viewer.ini"), "[monitor]\r\nusegps_port=" +
                                               std::to_string(viewer_server_.serverPort()) +
                                               "\r\nusegps_addr=127.0.0.1\r\n");
  }
  void TearDown() override {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }

  // Starts `program` in the test's folder; `hang_up` is how it finds SIGHUP
  // (SIG_IGN: as under nohup).
  void Start(Program program, void (*hang_up)(int) = SIG_DFL) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder_.path().string()));
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
    // Whatever this test was started under, the program starts with the
    // termination signals at their defaults (a shell's background job
    // ignores SIGINT), except as the case asks.
    process_.setChildProcessModifier([hang_up] {
      ::signal(SIGINT, SIG_DFL);
      ::signal(SIGTERM, SIG_DFL);
      ::signal(SIGHUP, hang_up);
    });
    const QString folder = QString::fromStdString(folder_.path().string());
    switch (program) {
      case Program::kHeadlessRelay:
        process_.start(FIXRELAY_PROGRAM,
                       {"--headless", "--config", folder + "/headless.ini", "-s"});
        break;
      case Program::kRelayWindow:
        process_.start(FIXRELAY_PROGRAM, {"--config", folder + "/window.ini", "-s"});
        break;
      case Program::kViewerWindow:
        process_.start(FIXVIEW_PROGRAM, {"--config", folder + "/viewer.ini"});
        break;
    }
    ASSERT_TRUE(process_.waitForStarted(kWaitMs));
  }

  // The headless relay's port, from its start-up line
  // "fixrelay: listening on TCP port N"; 0 when it does not come.
  quint16 HeadlessRecordPort() {
    const QByteArray prefix = "fixrelay: listening on TCP port ";
    QByteArray errors;
    quint16 port = 0;
    WaitFor(
        [&] {
          errors += process_.readAllStandardError();
          const qsizetype at = errors.indexOf(prefix);
          const qsizetype end = errors.indexOf('\n', at);
          if (at < 0 || end < 0) return false;
          // The number, then possibly ", simulation mode".
          const QByteArray rest = errors.mid(at + prefix.size(), end - at - prefix.size());
          qsizetype digits = 0;
          while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
          port = rest.left(digits).toUShort();
          return true;
        },
        kWaitMs);
    EXPECT_NE(port, 0) << errors.toStdString();
    return port;
  }

  // A record client and a JSON watcher, both served: from then on the relay
  // is in its event loop and its signal handling in place.
  void ConnectRelayClients(quint16 record_port) {
    record_ = ConnectedClient(record_port);
    ASSERT_TRUE(record_->WaitForLines(1)) << "no greeting";
    EXPECT_EQ(record_->Lines().front(), kGreeting);
    json_ = ConnectedClient(kJsonPort);
    json_->Send(kWatch);
    ASSERT_TRUE(WaitFor([&] { return json_->received().find("\"class\":\"WATCH\"") !=
                                     std::string::npos; }))
        << json_->received();
  }

  // Both clients were told good-bye: the record client's last line is the
  // closing line, the JSON watcher's connection ends after a whole object,
  // and neither was cut off.
  void ExpectRelayClientsToldGoodBye() {
    ASSERT_TRUE(record_->WaitForClose());
    ASSERT_FALSE(record_->Lines().empty());
    EXPECT_EQ(record_->Lines().back(), kGoodBye);
    EXPECT_EQ(record_->received().substr(record_->received().size() - 2), "\r\n");
    EXPECT_EQ(record_->socket().error(), QAbstractSocket::RemoteHostClosedError);

    ASSERT_TRUE(json_->WaitForClose());
    const std::string& json = json_->received();
    ASSERT_GE(json.size(), 2u);
    EXPECT_EQ(json.back(), '\n') << json;
    const size_t last_line = json.rfind('\n', json.size() - 2);
    EXPECT_EQ(json[last_line == std::string::npos ? 0 : last_line + 1], '{') << json;
    EXPECT_EQ(json_->socket().error(), QAbstractSocket::RemoteHostClosedError);
  }

  void ExpectExitCodeZero() {
    ASSERT_TRUE(process_.waitForFinished(kWaitMs));
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
    EXPECT_EQ(process_.exitCode(), 0) << process_.readAllStandardError().toStdString();
  }

  void Signal(int signal_number) {
    ASSERT_EQ(::kill(static_cast<pid_t>(process_.processId()), signal_number), 0);
  }

  TempFolder folder_;
  QTcpServer viewer_server_;  // where the viewer connects
  QProcess process_;
  std::unique_ptr<LineClient> record_;
  std::unique_ptr<LineClient> json_;
};

TEST_F(EndingOnSignalsTest, RelaysSayGoodByeOnBothPortsAndExitWithZero) {
  struct RelayCase {
    const char* name;
    Program program;
  };
  const RelayCase relays[] = {{"fixrelay --headless", Program::kHeadlessRelay},
                              {"fixrelay window", Program::kRelayWindow}};
  for (const RelayCase& relay : relays) {
    for (const SignalCase& signal : kSignals) {
      SCOPED_TRACE(std::string(relay.name) + ", " + signal.name);
      ASSERT_NO_FATAL_FAILURE(Start(relay.program));
      const quint16 port = relay.program == Program::kHeadlessRelay ? HeadlessRecordPort()
                                                                    : kWindowRecordPort;
      ASSERT_NO_FATAL_FAILURE(ConnectRelayClients(port));
      ASSERT_NO_FATAL_FAILURE(Signal(signal.signal));
      ExpectExitCodeZero();
      ExpectRelayClientsToldGoodBye();
    }
  }
}

// Started under nohup, the relay keeps the hang-up ignored, as its user
// meant; the other signals still end it well.
TEST_F(EndingOnSignalsTest, UnderNohupTheRelayPassesAHangUpBy) {
  ASSERT_NO_FATAL_FAILURE(Start(Program::kHeadlessRelay, SIG_IGN));
  ASSERT_NO_FATAL_FAILURE(ConnectRelayClients(HeadlessRecordPort()));
  EXPECT_TRUE(Ignores(process_.processId(), SIGHUP));
  EXPECT_FALSE(Ignores(process_.processId(), SIGTERM));
  ASSERT_NO_FATAL_FAILURE(Signal(SIGHUP));  // dropped by the kernel
  ASSERT_NO_FATAL_FAILURE(Signal(SIGTERM));
  ExpectExitCodeZero();
  ExpectRelayClientsToldGoodBye();
}

TEST_F(EndingOnSignalsTest, ViewerWindowExitsWithZero) {
  for (const SignalCase& signal : kSignals) {
    SCOPED_TRACE(signal.name);
    ASSERT_NO_FATAL_FAILURE(Start(Program::kViewerWindow));
    // Its first attempt comes after the signals are caught.
    ASSERT_TRUE(WaitFor([&] { return viewer_server_.hasPendingConnections(); }, kWaitMs));
    delete viewer_server_.nextPendingConnection();
    ASSERT_NO_FATAL_FAILURE(Signal(signal.signal));
    ExpectExitCodeZero();
  }
}

}  // namespace
}  // namespace display
