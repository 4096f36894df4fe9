// The relay service with real parts: a pseudo-terminal plays the GPS
// receiver (reached through a symbolic link, as /dev/ttyUSB0 would be), and
// real TCP clients on the loopback interface read what the relay sends.

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/core/decimal_separator.h"
#include "common/core/testing/standard_error_capture.h"
#include "common/core/testing/temp_folder.h"
#include "relay/io/relay_service.h"
#include "relay/tests/capture_file.h"
#include "relay/tests/e2e/line_client.h"
#include "relay/tests/e2e/relay_fixture.h"

namespace relay {
namespace {

using common::testing::ReadBytes;
using testing::LineClient;
using testing::RelayFixture;
using testing::StalledClient;
using testing::WaitFor;

// 67 bytes with its line end. 4807.038 N is 48 degrees plus 7.038 minutes, 48 + 7.038/60 =
// 48.11730, and 01131.000 E is 11 + 31/60 = 11.51667, the numbers the reports are checked for. The
// satellite count, 08, stands in this sentence and not in kRmc.
const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
// The same position as kGga but one second later, so a report that shows 123520 has taken in this
// sentence and not just kGga.
const std::string kRmc =
    "$GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*60\r\n";
// 2026-12-16 09:30:00 local time.
constexpr LocalDays kMorning = 46372.0 + (9.5 * 3600) / kSecondsPerDay;

// The JSON port has tests of its own.
class RelayServiceTest : public RelayFixture {
 protected:
  // now_ belongs to the base class, so it is set in the body and not in the initializer list. The
  // clock that Config() hands out reads now_ at each call, so a test can also move the time of a
  // service that is already running.
  RelayServiceTest() : RelayFixture(JsonPort::kOff) { now_ = kMorning; }

  // The fixture's debug log, writing into `folder` (made if it can be).
  DebugLog* WritingLog(const std::string& folder) {
    // Hands out the address of a member, so each call sets up the same log anew. In a test that
    // goes through several folders, the last folder given is the one that counts.
    debug_log_.SetLevel(3);
    debug_log_.SetLogDirectory(folder);
    return &debug_log_;
  }

  // Needs a started service: Config() asks for port 0, so the real port is known only once the
  // system has picked it. Held by pointer so that a test can keep clients in a vector and let each
  // one go when it wants.
  std::unique_ptr<LineClient> Connect() { return std::make_unique<LineClient>(service_->ServerPort()); }

  // The position of kGga and kRmc as the relay writes it.
  std::string Decimal(const char* whole, const char* fraction) {
    // Decimal("11", "51667") gives "11,51667" in a run whose locale has a decimal comma and
    // "11.51667" otherwise. SetUp() has already checked that the system's separator is the
    // expected one.
    return std::string(whole) + common::testing::expected_decimal_separator + fraction;
  }

  // Being a member of the derived class, the log is destroyed before the base class's service_.
  // That is in order because TearDown() has reset the service, which may hold a pointer to the
  // log, by then.
  DebugLog debug_log_{[this] { return now_; }};
};

TEST_F(RelayServiceTest, GreetsWithTheClientCountAndRefusesTheEleventh) {
  Start();
  // Keeps every client connected to the end of the test. A client that went out of scope in the
  // loop would free its place, and the count in the greetings would not climb to 10.
  std::vector<std::unique_ptr<LineClient>> clients;
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    clients.push_back(Connect());
    ASSERT_TRUE(clients.back()->WaitForLines(2));
    EXPECT_EQ(clients.back()->Lines()[0], std::to_string(100 + n) + " Fixrelay 0.72 ready.");
    EXPECT_EQ(clients.back()->Lines()[1],
              std::to_string(100 + n) + " Format is: Status GPStime LON LAT Speed Sats");
  }
  // The refused client gets its three lines and is then closed by the relay. It must not count as
  // a connection, nor cost one of the ten their place.
  LineClient eleventh(service_->ServerPort());
  ASSERT_TRUE(eleventh.WaitForClose());
  EXPECT_EQ(eleventh.received(),
            "150 Fixrelay 0.72 by dovra not ready.\r\n"
            "150 Maximum number of connections reached. Goodbye.\r\n"
            "150 Fixrelay 0.72 by dovra connection closed.\r\n");
  EXPECT_EQ(service_->ActiveConnections(), 10);
  for (auto& client : clients) EXPECT_EQ(client->socket().state(), QAbstractSocket::ConnectedState);

  // One of ten leaves and one comes, so the newcomer is again the tenth and reads 110. The number
  // in the greeting follows the count of clients, whichever of them left.
  clients[3]->socket().disconnectFromHost();
  ASSERT_TRUE(WaitFor([&] { return service_->ActiveConnections() == 9; }));
  LineClient again(service_->ServerPort());
  ASSERT_TRUE(again.WaitForLines(1));
  EXPECT_EQ(again.Lines()[0], "110 Fixrelay 0.72 ready.");
}

TEST_F(RelayServiceTest, ListensWhereTheAddressSettingSays) {
  // Each row gives the setting, the addresses the service must list, and whether a client gets
  // through over each protocol. The rows with ::1 need a machine whose IPv6 loopback works.
  const struct {
    const char* name;
    std::string setting;
    std::vector<QString> addresses;
    bool reached_over_ipv4;
    bool reached_over_ipv6;
  } cases[] = {
      {"every address, the default", "any", {"any"}, true, true},
      {"the loopback addresses", "", {"127.0.0.1", "::1"}, true, true},
      {"IPv4's loopback only", "127.0.0.1", {"127.0.0.1"}, true, false},
      {"IPv6's loopback only", "::1", {"::1"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RelayService::Config config = Config();
    config.settings.ip_address = c.setting;
    Start(std::move(config));
    EXPECT_EQ(service_->ListeningAddresses(), c.addresses);
    for (const bool ipv6 : {false, true}) {
      SCOPED_TRACE(ipv6 ? "over ::1" : "over 127.0.0.1");
      QTcpSocket client;
      client.connectToHost(ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost,
                           service_->ServerPort());
      // The kernel completes the handshake from the listener's backlog, so this blocking wait
      // succeeds although the service's event loop, on the same thread, does not run meanwhile.
      const bool reached = client.waitForConnected(5000);
      EXPECT_EQ(reached, ipv6 ? c.reached_over_ipv6 : c.reached_over_ipv4)
          << client.errorString().toStdString();
      if (!reached) {
        // A refusal shows that nothing listens at that address. A timeout would also leave the
        // client unconnected, but for another reason, and must not pass for it.
        EXPECT_EQ(client.error(), QAbstractSocket::ConnectionRefusedError);
      }
    }
    // Start() builds the new service before its assignment destroys the old one. Letting the old
    // one go here means that two never exist side by side.
    service_.reset();
  }
  RelayService::Config config = Config();
  // Neither an address nor a host name: refused before any resolver is
  // asked (a name that merely does not resolve would ask the network).
  config.settings.ip_address = "not an address";
  // Built by hand because the fixture's Start() expects success and would itself fail the test.
  service_ = std::make_unique<RelayService>(std::move(config));
  const common::Status status = service_->Start();
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("Cannot listen on TCP port 0 of not an address: Invalid hostname"),
            std::string::npos)
      << status.message();
  EXPECT_EQ(service_->ServerPort(), 0);
}

TEST_F(RelayServiceTest, AFreedSlotIsTakenFirst) {
  Start();
  std::vector<std::unique_ptr<LineClient>> clients;
  for (int n = 0; n < 5; ++n) {
    clients.push_back(Connect());
    ASSERT_TRUE(clients.back()->WaitForLines(2));
    // Slots count from 0 in order of arrival, while the greetings count from 1: the first client
    // has slot 0 and reads 101. The client's local port is what identifies it to the service.
    EXPECT_EQ(service_->SlotOfClientPort(clients.back()->socket().localPort()), n);
  }
  clients[2]->socket().disconnectFromHost();
  ASSERT_TRUE(WaitFor([&] { return service_->ActiveConnections() == 4; }));
  // Four clients are left, so the newcomer is greeted as the fifth, 105, yet gets slot 2, which
  // the third client freed. Greeting number and slot are separate things and can differ from here
  // on.
  LineClient next(service_->ServerPort());
  ASSERT_TRUE(next.WaitForLines(1));
  EXPECT_EQ(next.Lines()[0], "105 Fixrelay 0.72 ready.");
  EXPECT_EQ(service_->SlotOfClientPort(next.socket().localPort()), 2);
}

TEST_F(RelayServiceTest, ReportsFollowTheReceiver) {
  // SetUp() has plugged the receiver in, so it is taken out before the service starts. Start()
  // must succeed without a device.
  receiver_.Unplug();  // no receiver yet
  RelayService& service = Start();
  auto client = Connect();
  ASSERT_TRUE(client->WaitForLines(3));
  // The three spaces in a row enclose two empty fields, longitude and latitude. The time is all
  // zeros, the speed -1 and the satellite count 0.
  EXPECT_EQ(client->Lines()[2], "501 000000   -1 0") << "beacon without a receiver";
  EXPECT_FALSE(service.CurrentState().receiver_open);

  receiver_.Plug();
  ASSERT_TRUE(WaitFor([&] { return service.receiver().IsOpen(); })) << "picked up on a beacon tick";
  const size_t before = client->Lines().size();
  receiver_.Send(kGga);
  receiver_.Send(kRmc);
  const std::string fix = "200 123520 E" + Decimal("11", "51667") + " N" + Decimal("48", "11730") + " 42 8";
  // The report joins both sentences: the time 123520 comes from kRmc, the 8 satellites from kGga.
  // Waiting for the last line to match lets earlier reports, such as one after kGga alone, pass
  // by.
  ASSERT_TRUE(WaitFor([&] { return client->Lines().back() == fix; })) << client->received();
  EXPECT_GT(client->Lines().size(), before);
  const RelayService::ReportState state = service.CurrentState();
  EXPECT_TRUE(state.receiver_open);
  EXPECT_FALSE(state.simulation);
  EXPECT_EQ(state.active_connections, 1);
  EXPECT_EQ(state.satellites, 8);
  EXPECT_EQ(state.utc_time, "123520");

  // The clock counts days, so 21 s are 21/86400 of one. The test moves the service's clock and
  // does not wait; with no new sentence, the next beacon brings the report. Its status turns from
  // 200 to 250 and the rest of the line stays as it was.
  now_ += 21 / kSecondsPerDay;  // no sentence for 21 s
  const std::string stale = "250" + fix.substr(3);
  ASSERT_TRUE(WaitFor([&] { return client->Lines().back() == stale; })) << client->received();
}

TEST_F(RelayServiceTest, EveryReportFromTheReceiverRestartsTheBeacon) {
  RelayService::Config config = Config();
  // Long enough that no beacon should fall into the test, so the third line must come from the
  // sentence. After the wait of 1500 ms at most 3500 ms remain, below the limit of 4000; a restart
  // brings the rest back to nearly 5000, above it.
  config.beacon_interval_ms = 5000;
  Start(std::move(config));
  auto client = Connect();
  ASSERT_TRUE(client->WaitForLines(2));
  ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
  QTest::qWait(1500);
  ASSERT_LT(service_->BeaconRemainingMs(), 4000) << "the beacon runs since the start";
  receiver_.Send(kGga);
  ASSERT_TRUE(client->WaitForLines(3));
  EXPECT_EQ(client->Lines()[2].substr(0, 10), "200 123519");
  EXPECT_GT(service_->BeaconRemainingMs(), 4000) << "the report restarted the beacon";
}

TEST_F(RelayServiceTest, SimulationSendsTheFixedPosition) {
  RelayService::Config config = Config();
  config.simulation = true;
  // Sent as it is written here, so the expected lines have the comma in every locale and do not go
  // through Decimal().
  config.settings.simulated_position = "E8,12345 N50,12345 12 7";
  RelayService& service = Start(std::move(config));
  auto client = Connect();
  ASSERT_TRUE(client->WaitForLines(3));
  EXPECT_EQ(client->Lines()[2], "290 093000 E8,12345 N50,12345 12 7");
  receiver_.Send(kGga);  // the receiver's values play no part
  ASSERT_TRUE(client->WaitForLines(4));
  EXPECT_EQ(client->Lines()[3], "290 093000 E8,12345 N50,12345 12 7");
  // The receiver is opened in simulation too, so its going must show in receiver_open while the
  // simulation and the client carry on.
  receiver_.Unplug();
  ASSERT_TRUE(WaitFor([&] { return !service.CurrentState().receiver_open; }));
  EXPECT_TRUE(service.CurrentState().simulation);
  EXPECT_EQ(service.CurrentState().active_connections, 1);
}

TEST_F(RelayServiceTest, RawModeForwardsSentencesWithOneLineEnd) {
  RelayService::Config config = Config();
  config.settings.mode = RelayMode::kRaw;
  receiver_.Unplug();
  Start(std::move(config));
  auto client = Connect();
  ASSERT_TRUE(client->WaitForLines(2));
  // Three beacon intervals of 300 ms. In record mode the client would have had reports by then; in
  // raw mode the beacon must add nothing to the two greeting lines.
  QTest::qWait(3 * 300);
  EXPECT_EQ(client->received(),
            "$PDOVR,101,Fixrelay 0.72 ready\r\n$PDOVR,101,sending raw NMEA data\r\n")
      << "nothing but the greeting without a receiver";

  receiver_.Plug();
  ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
  const std::string other_talker = "$GLGSV,1,1,00*65\r";  // CR only, as some receivers send
  // Sent as one string, so the relay has to find the sentence ends itself: CR LF, a lone CR, then
  // CR LF again. A line end forwarded twice would put an empty line in between and shift lines[3]
  // and lines[4].
  receiver_.Send(kGga + other_talker + kRmc);
  ASSERT_TRUE(client->WaitForLines(5));
  const std::vector<std::string> lines = client->Lines();
  // Compares the raw bytes because Lines() leaves the line ends out: the stream must end with
  // exactly one CR LF.
  EXPECT_EQ(client->received().substr(client->received().size() - kRmc.size()), kRmc);
  EXPECT_EQ(lines[2] + "\r\n", kGga);
  EXPECT_EQ(lines[3], "$GLGSV,1,1,00*65");
  EXPECT_EQ(lines[4] + "\r\n", kRmc);
}

TEST_F(RelayServiceTest, ShutdownSaysGoodByeToEveryClient) {
  for (RelayMode mode : {RelayMode::kRecord, RelayMode::kRaw}) {
    SCOPED_TRACE(mode == RelayMode::kRaw ? "raw" : "record");
    RelayService::Config config = Config();
    config.settings.mode = mode;
    Start(std::move(config));
    std::vector<std::unique_ptr<LineClient>> clients;
    for (int n = 0; n < 3; ++n) {
      clients.push_back(Connect());
      ASSERT_TRUE(clients.back()->WaitForLines(2));
    }
    // Set up after the clients have connected and before Shutdown(), so that both spies see
    // whatever the shutdown itself emits.
    QSignalSpy finished(service_.get(), &RelayService::finished);
    QSignalSpy disconnected(service_.get(), &RelayService::clientDisconnected);
    service_->Shutdown();
    EXPECT_EQ(finished.count(), 0) << "Shutdown returns before the clients are gone";
    for (auto& client : clients) {
      ASSERT_TRUE(client->WaitForClose());
      EXPECT_EQ(client->Lines().back(), ShutdownLine(mode));
    }
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(service_->ActiveConnections(), 0);
    EXPECT_TRUE(disconnected.isEmpty()) << "the clients' going at shutdown is no news";
    service_->Shutdown();  // again: nothing more happens
    // Runs the event loop for a moment so that a second finished signal, were one on its way,
    // would arrive before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 1);
    service_.reset();
  }
}

TEST_F(RelayServiceTest, ShutdownFinishesWithoutClientsAndDespiteAStalledOne) {
  const struct {
    const char* name;
    bool stalled_client;
  } cases[] = {{"no client", false}, {"a client that stopped reading", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RelayService::Config config = Config();
    config.settings.mode = RelayMode::kRaw;  // every sentence is forwarded at once
    // 1 GiB, far above the roughly 4 MB sent below (60000 sentences of 67 bytes). With the default
    // limit the relay could drop the client for not reading, and the shutdown would have no
    // stalled client left to deal with.
    config.max_unsent_bytes = qint64{1} << 30;  // the stalled client is kept
    Start(std::move(config));
    ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
    std::optional<StalledClient> stalled;
    if (c.stalled_client) {
      // A small receive window and never a read; then more than the kernel
      // buffers for it, so that lines wait in the relay when it shuts down.
      stalled.emplace(service_->ServerPort());
      ASSERT_TRUE(stalled->connected());
      ASSERT_TRUE(WaitFor([&] { return service_->ActiveConnections() == 1; }));
      std::string stream;
      for (int i = 0; i < 60000; ++i) stream += kGga;
      receiver_.Send(stream);
      QTest::qWait(500);  // the relay reads what is left in the pty
    }
    QSignalSpy finished(service_.get(), &RelayService::finished);
    service_->Shutdown();
    // Holds with no client as well: the signal comes later from the event loop and not from within
    // Shutdown(), so a caller can rely on the same order in both cases.
    EXPECT_EQ(finished.count(), 0);
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; })) << "Shutdown never finished";
    EXPECT_EQ(service_->ActiveConnections(), 0);
    // The stalled client stays connected up to here, so finished cannot have come from its
    // leaving.
    stalled.reset();
    service_.reset();
  }
}

TEST_F(RelayServiceTest, UnpluggedReceiverIsPickedUpAgain) {
  RelayService& service = Start();
  // The spy starts after Start() and its first entry is expected to be the closing, so the
  // receiver must already be open at this point.
  QSignalSpy changes(&service, &RelayService::receiverOpenChanged);
  auto client = Connect();
  ASSERT_TRUE(client->WaitForLines(2));
  receiver_.Send(kGga);
  ASSERT_TRUE(WaitFor([&] { return client->Lines().back().substr(0, 3) == "200"; }));

  receiver_.Unplug();
  ASSERT_TRUE(WaitFor([&] { return !changes.isEmpty(); }));
  // Taking the entry out empties the list, so that the wait after the next Plug() sees the
  // reopening and not this closing.
  EXPECT_EQ(changes.takeFirst().at(0).toBool(), false);
  ASSERT_TRUE(WaitFor([&] { return !service.CurrentState().receiver_open; }));
  // From the next report on, the fix the receiver gave last is no fix.
  const size_t lines_unplugged = client->Lines().size();
  ASSERT_TRUE(client->WaitForLines(lines_unplugged + 1));
  EXPECT_EQ(client->Lines().back().substr(0, 4), "501 ") << client->Lines().back();

  receiver_.Plug();
  ASSERT_TRUE(WaitFor([&] { return !changes.isEmpty(); }));
  EXPECT_EQ(changes.takeFirst().at(0).toBool(), true);
  now_ += 1 / kSecondsPerDay;
  // Its time, 123600, differs from kGga's 123519, so the report awaited below can come only from
  // the new pseudo-terminal and not from a remembered fix.
  receiver_.Send("$GPGGA,123600,4807.038,N,01131.000,E,1,05,0.9,545.4,M,46.9,M,,*41\r\n");
  ASSERT_TRUE(WaitFor([&] { return client->Lines().back().substr(0, 10) == "200 123600"; }))
      << client->received();
  EXPECT_EQ(client->socket().state(), QAbstractSocket::ConnectedState);
  EXPECT_EQ(service.ActiveConnections(), 1);
}

TEST_F(RelayServiceTest, AStalledClientIsDroppedAndTheOthersMissNothing) {
  RelayService::Config config = Config();
  config.settings.mode = RelayMode::kRaw;  // every sentence is forwarded at once
  Start(std::move(config));
  ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
  std::vector<std::unique_ptr<LineClient>> readers;
  // Nine readers and the stalled client together fill the ten places.
  for (int n = 0; n < 9; ++n) {
    readers.push_back(Connect());
    ASSERT_TRUE(readers.back()->WaitForLines(2));
  }
  // The stalled client: a small receive window and never a read.
  StalledClient stalled(service_->ServerPort());
  ASSERT_TRUE(stalled.connected());
  ASSERT_TRUE(WaitFor([&] { return service_->ActiveConnections() == 10; }));

  // Leaves max_unsent_bytes at its default, unlike the shutdown test with a stalled client: here
  // the relay is meant to give up on the client. The spy starts once all ten are connected.
  QSignalSpy dropped(service_.get(), &RelayService::clientDisconnected);
  // The kernel buffers a few MB for a client that does not read before the
  // relay's own queue starts to grow: about 3 MB in all.
  constexpr int kSentences = 45000;
  std::string stream;
  for (int i = 0; i < kSentences; ++i) stream += kGga;
  receiver_.Send(stream);
  ASSERT_TRUE(WaitFor([&] { return !dropped.isEmpty(); }, 30000)) << "the stalled client stays";
  // The signal's third argument is the reason, which sets a client that was dropped apart from one
  // that left by itself.
  EXPECT_EQ(dropped.first().at(2).toString(), "stopped reading");
  EXPECT_EQ(service_->ActiveConnections(), 9);
  for (auto& reader : readers) {
    // Two greeting lines and 45000 sentences make 45002. Waiting for that number shows that
    // nothing was lost, the exact comparison after it that nothing came twice.
    ASSERT_TRUE(reader->WaitForLines(2 + kSentences)) << reader->Lines().size();
    EXPECT_EQ(reader->Lines().size(), 2u + kSentences);
    EXPECT_EQ(reader->socket().state(), QAbstractSocket::ConnectedState);
  }
}

TEST_F(RelayServiceTest, ARealCaptureReachesTheClients) {
  RelayService& service = Start();
  ASSERT_TRUE(WaitFor([&] { return service.receiver().IsOpen(); }));
  auto client = Connect();
  ASSERT_TRUE(client->WaitForLines(2));
  for (const std::string& line : testing::ReceiverLines("mtk-3329.log")) receiver_.Send(line + "\r\n");
  // The capture's last fix: 5129.0620 N, 00632.2904 E, 0.22 knots, 4 satellites.
  const std::string last = "200 102131.000 E" + Decimal("6", "53817") + " N" + Decimal("51", "48437") + " 0 4";
  // 29.0620/60 = 0.48437 and 32.2904/60 = 0.53817 give the two fractions. The capture yields many
  // reports on the way, so the test waits until the newest one is that of the last fix.
  ASSERT_TRUE(WaitFor([&] { return client->Lines().back() == last; })) << client->Lines().back();
}

TEST_F(RelayServiceTest, DebugLogRecordsClientsAndReports) {
  RelayService::Config config = Config();
  config.debug_log = WritingLog(folder_.File("log"));
  config.simulation = true;
  Start(std::move(config));
  {
    auto client = Connect();
    ASSERT_TRUE(client->WaitForLines(3));
    client->socket().disconnectFromHost();
    // The service has to notice the disconnect before the log is read, or the Disconnect entry
    // might not be there yet. The service is still running when the file is read, so the entries
    // must reach the file without its being shut down.
    ASSERT_TRUE(WaitFor([&] { return service_->ActiveConnections() == 0; }));
  }
  const std::string log = ReadBytes(folder_.File("log/debug.log"));
  // The two Connection entries are cut off after the colon because the client's port, which
  // differs from run to run, follows there.
  for (const char* entry : {"|Application         |StartUp   |Ready\r\n",
                            "|Connection          |Accept    |from 127.0.0.1:",
                            "|SendData            |Sending   |290 093000 E9,99363 N53,55034 0 8\r\n",
                            "|Connection          |Disconnect|from 127.0.0.1:"}) {
    SCOPED_TRACE(entry);
    EXPECT_NE(log.find(entry), std::string::npos) << log;
  }
}

// A log that cannot be written is told once through warning(), whatever
// the cause, and the service itself writes nothing to standard error.
TEST_F(RelayServiceTest, AnUnwritableLogIsOneWarningAndDoesNotStopTheRelay) {
  // A path through a regular file cannot be created, also not by root; a
  // full device refuses every write, also root's.
  common::testing::WriteBytes(folder_.File("file"), "x");
  // Here the folder exists and debug.log can be opened through the link; it is the write that
  // fails, with ENOSPC. The other case fails earlier, when the folder is to be made.
  std::filesystem::create_directory(folder_.File("full"));
  std::filesystem::create_symlink("/dev/full", folder_.File("full/debug.log"));
  const struct {
    const char* name;
    std::string folder;
    std::string warning;
  } cases[] = {
      {"folder that cannot be made", folder_.File("file/log"),
       "debug log: cannot make the folder " + folder_.File("file/log") +
           "/; the relay runs without its log"},
      {"full device", folder_.File("full"),
       "debug log: Cannot write file " + folder_.File("full/debug.log") +
           ": " + std::strerror(ENOSPC) +
           " (the relay runs on; later log errors are not shown)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RelayService::Config config = Config();
    config.debug_log = WritingLog(c.folder);
    config.simulation = true;
    // Built by hand so that the spy is connected before Start(), which may already emit the
    // warning.
    service_ = std::make_unique<RelayService>(std::move(config));
    QSignalSpy warnings(service_.get(), &RelayService::warning);
    common::testing::StandardErrorCapture standard_error;
    ASSERT_TRUE(service_->Start().ok());
    auto client = Connect();
    // Two greeting lines and two reports, so the relay has gone on past its first report.
    ASSERT_TRUE(client->WaitForLines(4)) << "reports go on";
    // The client's going gives the log one more thing to record. The warning must still have come
    // just once when it is counted below.
    client.reset();
    ASSERT_TRUE(WaitFor([&] { return service_->ActiveConnections() == 0; }));
    EXPECT_EQ(standard_error.Text(), "");
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.first().at(0).toString().toStdString(), c.warning);
    EXPECT_FALSE(std::filesystem::exists(folder_.File("file/log")));
  }
}

TEST_F(RelayServiceTest, ATakenPortIsReportedWithItsNumber) {
  // This service stays alive to the end of the test and holds the port that the second one asks
  // for by number.
  RelayService& first = Start();
  RelayService::Config config = Config();
  const std::string taken = std::to_string(first.ServerPort());
  config.settings.tcp_port = taken;
  RelayService second(std::move(config));
  const common::Status status = second.Start();
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("TCP port " + taken + ":"), std::string::npos)
      << status.message();
  EXPECT_NE(status.message().find("already in use"), std::string::npos) << status.message();

  // A word instead of a number is refused with a message of its own, which quotes the setting as
  // it was written and names the permitted range.
  RelayService::Config bad = Config();
  bad.settings.tcp_port = "gps";
  RelayService third(std::move(bad));
  EXPECT_EQ(third.Start().message(), "Cannot listen on TCP port gps: not a port number (0 to 65535)");
}

}  // namespace
}  // namespace relay
