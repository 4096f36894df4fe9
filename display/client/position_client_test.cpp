#include "display/client/position_client.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/core/decimal_separator.h"
#include "common/qt/testing/pinned_locale.h"

namespace display {

void PrintTo(const ShownTexts& shown, std::ostream* os) {
  *os << "{\"" << shown.pos_e << "\", \"" << shown.pos_n << "\", \"" << shown.speed << "\", \""
      << shown.utc << "\", " << shown.num_sats << "}";
}

namespace {

using namespace std::string_literals;

constexpr int kWait_ms = 5000;  // only reached when a test fails
constexpr char kWorkedLine[] = "200 123456 E8.12345 N50.12345 12 7\r\n";
const ShownTexts kWorkedDms{"E 08\xB0" "07'24\"", "N 50\xB0" "07'24\"", "12", "123456", 7};

TEST(SocketStateTextTest, FollowsQtSocketStates) {
  struct StateCase {
    QAbstractSocket::SocketState state;
    std::optional<std::string> text;
  };
  const StateCase cases[] = {
      {QAbstractSocket::UnconnectedState, "connection closed"},
      {QAbstractSocket::HostLookupState, "trying connection"},
      {QAbstractSocket::ConnectingState, "trying connection"},
      {QAbstractSocket::ConnectedState, "connected"},
      {QAbstractSocket::BoundState, std::nullopt},
      {QAbstractSocket::ListeningState, std::nullopt},
      {QAbstractSocket::ClosingState, std::nullopt},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(StateTextFor(c.state), c.text);
  }
}

// What the print mode says in place of "connection closed".
TEST(SocketStateTextTest, FailureInAFewLowerCaseWords) {
  struct FailureCase {
    QAbstractSocket::SocketError error;
    const char* qt_text;
    std::string text;
  };
  const FailureCase cases[] = {
      {QAbstractSocket::ConnectionRefusedError, "Connection refused", "connection refused"},
      {QAbstractSocket::HostNotFoundError, "Host relay.invalid not found", "host not found"},
      {QAbstractSocket::NetworkError, "Network unreachable", "network unreachable"},
      {QAbstractSocket::SocketTimeoutError, "Connection timed out.", "connection timed out"},
      {QAbstractSocket::SocketAccessError, "", "connection failed"},
      {QAbstractSocket::RemoteHostClosedError, "The remote host closed the connection", ""},
      {QAbstractSocket::UnknownSocketError, "Unknown error", ""},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.qt_text);
    EXPECT_EQ(FailureTextFor(c.error, QString::fromLatin1(c.qt_text)), c.text);
  }
}

// A relay stand-in on a free loopback port: it accepts connections and
// writes what the test tells it to.
class ScriptedRelay {
 public:
  ScriptedRelay() {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* peer = server_.nextPendingConnection()) peers_.push_back(peer);
    });
  }

  bool Listen(quint16 port = 0) { return server_.listen(QHostAddress::LocalHost, port); }
  quint16 Port() const { return server_.serverPort(); }
  // Stops accepting and closes every connection, as a relay that shuts down.
  void Stop() {
    server_.close();
    CloseClients();
  }
  void CloseClients() {
    for (QTcpSocket* peer : peers_) {
      peer->disconnectFromHost();
      peer->deleteLater();
    }
    peers_.clear();
  }
  bool WaitForClient(int wait_ms = kWait_ms) {
    return QTest::qWaitFor([this] { return !peers_.empty(); }, wait_ms);
  }
  void Send(const std::string& bytes) {
    for (QTcpSocket* peer : peers_) {
      peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
      peer->flush();
    }
  }

 private:
  QTcpServer server_;
  std::vector<QTcpSocket*> peers_;
};

// A client with a 10 ms watchdog and a clock the test moves, so that ten
// seconds of silence take no time.
class PositionClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(common::testing::ExpectPinnedLocale());
    ASSERT_TRUE(relay_.Listen());
  }

  void StartClient(ViewerSettings settings) {
    PositionClient::Options options;
    options.decimal_separator = common::SystemDecimalSeparator();
    options.watchdog_interval_ms = 10;
    options.tick_count_ms = [this] { return now_ms_; };
    client_ = std::make_unique<PositionClient>(std::move(settings), options);
    QObject::connect(client_.get(), &PositionClient::shownChanged, [this] {
      if (states_.empty() || states_.back() != client_->StateText()) {
        states_.push_back(client_->StateText());
      }
      if (client_->Shown() != last_shown_) {
        last_shown_ = client_->Shown();
        shown_.push_back(last_shown_);
      }
    });
    client_->Start();
  }
  void StartClient() { StartClient({std::to_string(relay_.Port()), "127.0.0.1"}); }

  bool WaitForState(const std::string& text) {
    return QTest::qWaitFor([&] { return client_->StateText() == text; }, kWait_ms);
  }
  bool WaitForShown(const ShownTexts& shown) {
    return QTest::qWaitFor([&] { return client_->Shown() == shown; }, kWait_ms);
  }
  void Connect() {
    StartClient();
    ASSERT_TRUE(relay_.WaitForClient());
    ASSERT_TRUE(WaitForState("connected"));
  }
  size_t Count(const std::string& state) const {
    return static_cast<size_t>(std::count(states_.begin(), states_.end(), state));
  }

  ScriptedRelay relay_;
  uint32_t now_ms_ = 1000;
  std::unique_ptr<PositionClient> client_;
  std::vector<std::string> states_;  // each state text as it was shown
  std::vector<ShownTexts> shown_;    // each change of the labels
  ShownTexts last_shown_ = InitialTexts();
};

TEST_F(PositionClientTest, GreetingThenPositionLinesReachTheLabels) {
  Connect();
  EXPECT_EQ(states_, (std::vector<std::string>{"trying connection", "connected"}));

  relay_.Send("101 Fixrelay 0.72 ready.\r\n101 Format is: Status GPStime LON LAT Speed Sats\r\n");
  ASSERT_TRUE(WaitForShown(PlaceholderTexts()));

  // A line in two pieces is handled once, when its CR LF is there.
  relay_.Send("200 123456 E8.12");
  QTest::qWait(50);
  EXPECT_EQ(client_->Shown(), PlaceholderTexts());
  relay_.Send("345 N50.12345 12 7\r");
  QTest::qWait(50);
  EXPECT_EQ(client_->Shown(), PlaceholderTexts());
  relay_.Send("\n");
  ASSERT_TRUE(WaitForShown(kWorkedDms));

  // Two lines in one piece, in order; the switch shows from the next line on.
  client_->ToggleDecimalDegreesMode();
  EXPECT_EQ(client_->Shown(), kWorkedDms);
  relay_.Send("501 000000   -1 0\r\n200 123456 E8.12345 N50.12345 12 7\r\n");
  const char point = common::testing::expected_decimal_separator;
  const ShownTexts decimal{"E  8"s + point + "12345\xB0", "N 50"s + point + "12345\xB0", "12",
                           "123456", 7};
  ASSERT_TRUE(WaitForShown(decimal));
  EXPECT_EQ(shown_, (std::vector<ShownTexts>{PlaceholderTexts(), kWorkedDms,
                                             {"No data", "", "", "", 0}, decimal}));
  EXPECT_EQ(client_->StateText(), "connected");
}

TEST_F(PositionClientTest, ClosedRelayShowsTimeoutAndIsFoundAgain) {
  Connect();
  const quint16 port = relay_.Port();
  relay_.Send(kWorkedLine);
  ASSERT_TRUE(WaitForShown(kWorkedDms));

  // The last line before the close is still handled; the labels keep it.
  relay_.Send("199 Fixrelay 0.72 closing. Good bye.\r\n");
  relay_.Stop();
  ASSERT_TRUE(WaitForState("connection closed"));
  EXPECT_EQ(client_->Shown(), PlaceholderTexts());

  // Ten seconds after the last line: "timeout", again after every failed
  // attempt of the watchdog.
  now_ms_ += Watchdog::kLineTimeout_ms;
  QTest::qWait(50);
  EXPECT_EQ(Count("timeout"), 0u);
  now_ms_ += 1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count("timeout") >= 3; }, kWait_ms));
  EXPECT_GE(Count("trying connection"), 3u);

  // The relay is back: the next attempt finds it.
  ASSERT_TRUE(relay_.Listen(port));
  ASSERT_TRUE(relay_.WaitForClient());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count("connected") == 2; }, kWait_ms));
  relay_.Send(kWorkedLine);
  ASSERT_TRUE(WaitForShown(kWorkedDms));

  // That line started the ten seconds anew: with the relay gone again, the
  // watchdog's attempts come and go without a timeout between them.
  const size_t timeouts = Count("timeout");
  const size_t attempts = Count("trying connection");
  relay_.Stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count("trying connection") >= attempts + 2; }, kWait_ms));
  EXPECT_EQ(Count("timeout"), timeouts);
}

TEST_F(PositionClientTest, FailedAttemptsLeaveTheSocketClosedForTheWatchdog) {
  const quint16 port = relay_.Port();
  relay_.Stop();
  StartClient({std::to_string(port), "127.0.0.1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count("connection closed") >= 2; }, kWait_ms));
  EXPECT_EQ(client_->SocketState(), QAbstractSocket::UnconnectedState);
  // First attempt at start, the next on tick 0, then one every ten ticks.
  EXPECT_EQ(states_[0], "trying connection");
  EXPECT_EQ(states_[1], "connection closed");
  EXPECT_EQ(client_->FailureText(), "connection refused");
  EXPECT_EQ(client_->StateTextWithCause(), "connection refused");

  ASSERT_TRUE(relay_.Listen(port));
  ASSERT_TRUE(relay_.WaitForClient());
  EXPECT_TRUE(WaitForState("connected"));
  EXPECT_EQ(client_->FailureText(), "");
  EXPECT_EQ(client_->StateTextWithCause(), "connected");
}

TEST_F(PositionClientTest, SettingThatIsNoPortOrAddressFailsEveryAttempt) {
  struct SettingCase {
    ViewerSettings settings;
    std::string cause;
  };
  const std::string port = std::to_string(relay_.Port());
  const SettingCase cases[] = {
      {{"gps", "127.0.0.1"}, "usegps_port \"gps\" is no port number"},
      {{port, "gps laptop"}, "usegps_addr \"gps laptop\" is no host name or address"},
      {{port, "127.0.0.1:" + port}, "usegps_addr \"127.0.0.1:" + port +
                                        "\" is no host name or address"},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.cause);
    states_.clear();
    StartClient(c.settings);
    EXPECT_EQ(client_->StateText(), "connection closed");
    const uint32_t ticks = client_->WatchdogState().WatchdogTicks();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return client_->WatchdogState().WatchdogTicks() > ticks + 20; }, kWait_ms));
    EXPECT_EQ(states_, std::vector<std::string>{"connection closed"});
    EXPECT_EQ(client_->SocketState(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(client_->StateTextWithCause(), c.cause);
  }
  EXPECT_FALSE(relay_.WaitForClient(0)) << "no attempt reached the network";
}

// An unfinished line is finished by the first bytes of the next connection.
TEST_F(PositionClientTest, ReceiveBufferOutlivesTheConnection) {
  Connect();
  const quint16 port = relay_.Port();
  relay_.Send("200 1234");
  QTest::qWait(50);
  relay_.Stop();
  ASSERT_TRUE(WaitForState("connection closed"));
  ASSERT_TRUE(relay_.Listen(port));
  ASSERT_TRUE(relay_.WaitForClient());
  ASSERT_TRUE(WaitForState("connected"));
  relay_.Send("56 E8.12345 N50.12345 12 7\r\n");
  EXPECT_TRUE(WaitForShown(kWorkedDms));
}

TEST_F(PositionClientTest, HostileBytesNeitherStopNorFreezeIt) {
  Connect();
  // Every byte value but LF, so no CR LF anywhere.
  std::string garbage;
  for (unsigned i = 0; i < 300000; ++i) {
    const char byte = static_cast<char>(i * 7919u % 256);
    garbage += byte == '\n' ? '\0' : byte;
  }
  relay_.Send(garbage);                        // no CR LF anywhere: dropped at the cap
  relay_.Send(std::string(100000, '2'));       // more of the same line
  relay_.Send("\r\n\xFF\xFE\x00 \r\n"s);       // ends it; then a line of noise
  relay_.Send("<b>200</b> 1 E1 N1 1 1\r\n");   // not a position line
  relay_.Send(kWorkedLine);
  ASSERT_TRUE(WaitForShown(kWorkedDms));
  EXPECT_EQ(client_->StateText(), "connected");
  EXPECT_EQ(shown_.front(), PlaceholderTexts());
  EXPECT_EQ(shown_.size(), 2u);
}

}  // namespace
}  // namespace display
