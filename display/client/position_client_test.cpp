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

constexpr int kWaitMs = 5000;  // only reached when a test fails
constexpr char kGreeting[] = "101 Fixrelay 0.72 ready.\r\n";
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
    received_.clear();
    for (QTcpSocket* peer : peers_) {
      peer->disconnectFromHost();
      peer->deleteLater();
    }
    peers_.clear();
  }
  bool WaitForClient(int wait_ms = kWaitMs) {
    return QTest::qWaitFor([this] { return !peers_.empty(); }, wait_ms);
  }
  void Send(const std::string& bytes) {
    for (QTcpSocket* peer : peers_) {
      peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
      peer->flush();
    }
  }
  // What the clients have sent so far.
  std::string Received() {
    for (QTcpSocket* peer : peers_) received_ += peer->readAll().toStdString();
    return received_;
  }

 private:
  QTcpServer server_;
  std::vector<QTcpSocket*> peers_;
  std::string received_;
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
      if (states_.empty() || states_.back() != client_->state_text()) {
        states_.push_back(client_->state_text());
      }
      if (client_->shown() != last_shown_) {
        last_shown_ = client_->shown();
        shown_.push_back(last_shown_);
      }
    });
    client_->Start();
  }
  void StartClient() { StartClient({std::to_string(relay_.Port()), "127.0.0.1"}); }

  bool WaitForState(const std::string& text) {
    return QTest::qWaitFor([&] { return client_->state_text() == text; }, kWaitMs);
  }
  bool WaitForShown(const ShownTexts& shown) {
    return QTest::qWaitFor([&] { return client_->shown() == shown; }, kWaitMs);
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
  EXPECT_EQ(client_->shown(), PlaceholderTexts());
  relay_.Send("345 N50.12345 12 7\r");
  QTest::qWait(50);
  EXPECT_EQ(client_->shown(), PlaceholderTexts());
  relay_.Send("\n");
  ASSERT_TRUE(WaitForShown(kWorkedDms));

  // Two lines in one piece, in order; the switch shows from the next line on.
  client_->ToggleDecimalDegreesMode();
  EXPECT_EQ(client_->shown(), kWorkedDms);
  relay_.Send("501 000000   -1 0\r\n200 123456 E8.12345 N50.12345 12 7\r\n");
  const char point = common::testing::expected_decimal_separator;
  const ShownTexts decimal{"E  8"s + point + "12345\xB0", "N 50"s + point + "12345\xB0", "12",
                           "123456", 7};
  ASSERT_TRUE(WaitForShown(decimal));
  EXPECT_EQ(shown_, (std::vector<ShownTexts>{PlaceholderTexts(), kWorkedDms,
                                             {"No data", "", "", "", 0}, decimal}));
  EXPECT_EQ(client_->state_text(), "connected");
  EXPECT_EQ(client_->server_protocol(), ServerReader::Protocol::kRelayLines);
  EXPECT_EQ(relay_.Received(), "") << "the relay is never sent anything";
}

TEST_F(PositionClientTest, ClosedRelayShowsTimeoutAndIsFoundAgain) {
  Connect();
  const quint16 port = relay_.Port();
  relay_.Send(kGreeting);
  relay_.Send(kWorkedLine);
  ASSERT_TRUE(WaitForShown(kWorkedDms));

  // The last line before the close is still handled; the labels keep it.
  relay_.Send("199 Fixrelay 0.72 closing. Good bye.\r\n");
  relay_.Stop();
  ASSERT_TRUE(WaitForState("connection closed"));
  EXPECT_EQ(client_->shown(), PlaceholderTexts());

  // Ten seconds after the last line: "timeout", again after every failed
  // attempt of the watchdog.
  now_ms_ += Watchdog::kLineTimeoutMs;
  QTest::qWait(50);
  EXPECT_EQ(Count("timeout"), 0u);
  now_ms_ += 1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count("timeout") >= 3; }, kWaitMs));
  EXPECT_GE(Count("trying connection"), 3u);

  // The relay is back: the next attempt finds it.
  ASSERT_TRUE(relay_.Listen(port));
  ASSERT_TRUE(relay_.WaitForClient());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count("connected") == 2; }, kWaitMs));
  relay_.Send(kGreeting);
  relay_.Send(kWorkedLine);
  ASSERT_TRUE(WaitForShown(kWorkedDms));

  // That line started the ten seconds anew: with the relay gone again, the
  // watchdog's attempts come and go without a timeout between them.
  const size_t timeouts = Count("timeout");
  const size_t attempts = Count("trying connection");
  relay_.Stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count("trying connection") >= attempts + 2; }, kWaitMs));
  EXPECT_EQ(Count("timeout"), timeouts);
}

TEST_F(PositionClientTest, FailedAttemptsLeaveTheSocketClosedForTheWatchdog) {
  const quint16 port = relay_.Port();
  relay_.Stop();
  StartClient({std::to_string(port), "127.0.0.1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count("connection closed") >= 2; }, kWaitMs));
  EXPECT_EQ(client_->socket_state(), QAbstractSocket::UnconnectedState);
  // First attempt at start, the next on tick 0, then one every ten ticks.
  EXPECT_EQ(states_[0], "trying connection");
  EXPECT_EQ(states_[1], "connection closed");
  EXPECT_EQ(client_->failure_text(), "connection refused");
  EXPECT_EQ(client_->StateTextWithCause(), "connection refused");

  ASSERT_TRUE(relay_.Listen(port));
  ASSERT_TRUE(relay_.WaitForClient());
  EXPECT_TRUE(WaitForState("connected"));
  EXPECT_EQ(client_->failure_text(), "");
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
    EXPECT_EQ(client_->state_text(), "connection closed");
    const uint32_t ticks = client_->watchdog().watchdog_ticks();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return client_->watchdog().watchdog_ticks() > ticks + 20; }, kWaitMs));
    EXPECT_EQ(states_, std::vector<std::string>{"connection closed"});
    EXPECT_EQ(client_->socket_state(), QAbstractSocket::UnconnectedState);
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
  relay_.Send(kGreeting);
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
  EXPECT_EQ(client_->state_text(), "connected");
  EXPECT_EQ(shown_.front(), PlaceholderTexts());
  EXPECT_EQ(shown_.size(), 2u);
}

// A server that speaks gpsd's JSON protocol, as gpsd 3.22 writes it.
constexpr char kVersion[] =
    "{\"class\":\"VERSION\",\"release\":\"3.22\",\"rev\":\"3.22\",\"proto_major\":3,"
    "\"proto_minor\":14}\r\n";
constexpr char kTpv[] =
    "{\"class\":\"TPV\",\"device\":\"/dev/pts/3\",\"mode\":3,\"time\":\"2015-04-23T10:21:28.000Z\","
    "\"ept\":0.005,\"lat\":51.484372,\"lon\":6.538183,\"alt\":31.7,\"speed\":3.1}\r\n";

class JsonServerTest : public PositionClientTest {
 protected:
  // Connected, greeted, and asked for reports.
  void Greet() {
    ASSERT_NO_FATAL_FAILURE(Connect());
    relay_.Send(kVersion);
    ASSERT_TRUE(WaitForShown(PlaceholderTexts()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !relay_.Received().empty(); }, kWaitMs));
    EXPECT_EQ(relay_.Received(), kWatchCommand);
    EXPECT_EQ(client_->server_protocol(), ServerReader::Protocol::kGpsdJson);
  }
  // What a relay line shows, as the TPV's must.
  ShownTexts Shows(const char* line) const {
    return ParseLine(line, false, common::SystemDecimalSeparator());
  }
};

// After the greeting nothing comes: the watchdog says so, as it does for a
// silent relay, and the WATCH command is not sent again.
TEST_F(JsonServerTest, VersionThenSilenceIsATimeout) {
  Greet();
  now_ms_ += Watchdog::kLineTimeoutMs + 1;
  ASSERT_TRUE(WaitForState("timeout"));
  EXPECT_EQ(client_->shown(), PlaceholderTexts());
  EXPECT_EQ(relay_.Received(), kWatchCommand);
}

TEST_F(JsonServerTest, ReportsShowAsTheRelaysLinesDo) {
  const ShownTexts fix = Shows("200 102128 E6.53818 N51.48437 11 0");
  struct JsonCase {
    const char* name;
    std::vector<std::string> reads;  // sent one after another, after VERSION
    std::vector<ShownTexts> shown;   // every change, after the placeholders
  };
  const JsonCase cases[] = {
      {"a fix", {kTpv}, {fix}},
      {"mode 1: no fix, as a 501 line", {"{\"class\":\"TPV\",\"mode\":1}\r\n"},
       {Shows("501 000000   -1 0")}},
      {"a fix without time keeps the time's placeholder",
       {"{\"class\":\"TPV\",\"mode\":2,\"lat\":50.5,\"lon\":8.25,\"speed\":0.5}\r\n"},
       {Shows("200  E8.25000 N50.50000 2 0")}},
      {"satellites in use from SKY",
       {kTpv, "{\"class\":\"SKY\",\"satellites\":[{\"used\":true},{\"used\":false},"
              "{\"used\":true},{\"used\":true}]}\r\n"},
       {fix, Shows("200 102128 E6.53818 N51.48437 11 3")}},
      {"an object split across reads",
       {std::string(kTpv).substr(0, 15), std::string(kTpv).substr(15, 60),
        std::string(kTpv).substr(75)},
       {fix}},
      {"an unknown class changes nothing",
       {"{\"class\":\"DEVICES\",\"devices\":[{\"class\":\"DEVICE\",\"path\":\"/dev/pts/3\"}]}\r\n",
        "{\"class\":\"WATCH\",\"enable\":true,\"json\":true}\r\n", kTpv},
       {fix}},
      {"a 100 KB line is dropped",
       {"{\"class\":\"TPV\",\"mode\":1,\"device\":\"" + std::string(100 * 1024, 'x') + "\"}\r\n",
        kTpv},
       {fix}},
      {"garbage after a valid object: not one object, ignored",
       {"{\"class\":\"TPV\",\"mode\":1}garbage\r\n", "garbage\r\n\xFF\r\n", kTpv},
       {fix}},
  };
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(c.name);
    relay_.Stop();
    ASSERT_TRUE(relay_.Listen());
    shown_.clear();
    states_.clear();
    last_shown_ = InitialTexts();
    ASSERT_NO_FATAL_FAILURE(Greet());
    for (const std::string& read : c.reads) {
      relay_.Send(read);
      QTest::qWait(20);
    }
    ASSERT_TRUE(WaitForShown(c.shown.back()));
    std::vector<ShownTexts> expected{PlaceholderTexts()};
    expected.insert(expected.end(), c.shown.begin(), c.shown.end());
    EXPECT_EQ(shown_, expected);
    EXPECT_LE(client_->lines().pending().size(), ServerReader::kMaxLineLength + 1);
    EXPECT_EQ(client_->state_text(), "connected");
  }
}

// Every line counts for the watchdog, one it ignores too.
TEST_F(JsonServerTest, IgnoredObjectsStillKeepTheWatchdogQuiet) {
  Greet();
  relay_.Send(kTpv);
  ASSERT_TRUE(WaitForShown(Shows("200 102128 E6.53818 N51.48437 11 0")));
  for (int i = 0; i < 3; ++i) {
    now_ms_ += Watchdog::kLineTimeoutMs - 1000;
    relay_.Send("{\"class\":\"PPS\",\"device\":\"/dev/pts/3\"}\r\n");
    QTest::qWait(50);
  }
  EXPECT_EQ(Count("timeout"), 0u);
  now_ms_ += Watchdog::kLineTimeoutMs + 1;
  ASSERT_TRUE(WaitForState("timeout"));
}

}  // namespace
}  // namespace display
