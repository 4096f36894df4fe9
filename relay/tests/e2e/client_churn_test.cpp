// Clients that come and go at the worst moments, stop reading, or hold a
// place without saying anything, against both of the relay's ports with a
// live pseudo-terminal receiver. Meanwhile a well-behaved client of each
// port must go on getting every report, and the relay must never fall.

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>


#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/core/decimal_separator.h"
#include "common/core/testing/temp_folder.h"
#include "common/qt/testing/pinned_locale.h"
#include "relay/io/relay_service.h"
#include "relay/tests/e2e/line_client.h"
#include "relay/tests/e2e/raw_client.h"
#include "relay/tests/e2e/relay_fixture.h"
#include "relay/tests/receiver_sentence.h"

namespace relay {
namespace {

using testing::LineClient;
using testing::RawClient;
using testing::RelayFixture;
using testing::StalledClient;
using testing::WithChecksum;
using testing::WaitFor;

const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

// The receiver's GGA and RMC of second `n` after 12:00:00, with their
// checksums and CR LF: one whole cycle of reports.
std::string Cycle(int n) {
  char time[16];
  std::snprintf(time, sizeof time, "%02d%02d%02d", 12 + n / 3600, n / 60 % 60, n % 60);
  const std::string at(time);
  return WithChecksum("GPGGA," + at + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\n" +
         WithChecksum("GPRMC," + at + ",A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W") + "\n";
}

class ClientChurnTest : public RelayFixture {
 protected:
  ClientChurnTest() : RelayFixture(JsonPort::kOnFreePort) {}

  // Starts the service and waits for its receiver to open.
  RelayService& Start(RelayService::Config config) {
    RelayFixture::Start(std::move(config));
    EXPECT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
    return *service_;
  }
  quint16 JsonPort() const { return service_->JsonServerPort(); }

  // A client of the JSON port that watches the reports.
  std::unique_ptr<LineClient> JsonWatcher(const std::string& members) {
    auto client = std::make_unique<LineClient>(JsonPort());
    client->Send("?WATCH={" + members + "};\n");
    EXPECT_TRUE(WaitFor([&] { return client->received().find("\"WATCH\"") != std::string::npos; }));
    return client;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
  }
};

TEST_F(ClientChurnTest, ClientsThatLeaveMidAnswerNeverBringTheRelayDown) {
  Start(Config());
  auto watcher = JsonWatcher(R"("enable":true,"json":true)");
  LineClient record(service_->ServerPort());
  ASSERT_TRUE(record.WaitForLines(2));
  // What the leaving clients send before they go: every kind of request,
  // two on a line, two lines, and a request cut off.
  const std::vector<std::string> requests = {
      "?VERSION;\n",
      "?DEVICES;\n",
      "?POLL;\n",
      "?WATCH={\"enable\":true,\"json\":true};\n",
      "?WATCH={\"enable\":true,\"nmea\":true};\n",
      "?WATCH={\"enable\":false};\n",
      "?NONSENSE;\n",
      "?VERSION;?VERSION;\n",
      "?WATCH={\"enable\":true};?POLL;\n",
      "?WATCH={\"enable\":true,\"nmea\":true};\n?POLL;\n?DEVICES;\n",
      "?WATCH={\"enable\":tr",
  };
  constexpr int kRounds = 60;
  constexpr int kClientsPerRound = 40;
  int connections = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<RawClient>> leaving;
    for (int i = 0; i < kClientsPerRound; ++i) {
      const bool json = i % 4 != 3;  // the record port gets every fourth
      auto client = std::make_unique<RawClient>(json ? JsonPort() : service_->ServerPort());
      ASSERT_TRUE(client->connected());
      if (json) {
        ASSERT_TRUE(client->Send(requests[(round + i) % requests.size()]));
      }
      leaving.push_back(std::move(client));
      ++connections;
    }
    // Half of them go before the relay has seen them, the rest while it
    // answers; every other one resets instead of closing.
    for (int i = 0; i < kClientsPerRound / 2; ++i) {
      i % 2 == 0 ? leaving[i]->Reset() : leaving[i]->Close();
    }
    QTest::qWait(1);
    for (int i = kClientsPerRound / 2; i < kClientsPerRound; ++i) {
      i % 2 == 0 ? leaving[i]->Reset() : leaving[i]->Close();
    }
    receiver_.Send(Cycle(round));
    QTest::qWait(2);
  }
  EXPECT_EQ(connections, kRounds * kClientsPerRound);
  // Every leaver is gone, the two that stayed are served.
  ASSERT_TRUE(WaitFor([&] { return service_->ActiveConnections() == 1; }))
      << service_->ActiveConnections();
  // One report for each second but the last, whose cycle is still open.
  receiver_.Send(Cycle(kRounds));
  ASSERT_TRUE(WaitFor([&] { return Count(watcher->received(), "\"TPV\"") == kRounds; }))
      << Count(watcher->received(), "\"TPV\"");
  LineClient newcomer(JsonPort());
  EXPECT_TRUE(WaitFor([&] { return newcomer.received().find("\"VERSION\"") != std::string::npos; }));
  EXPECT_EQ(record.socket().state(), QAbstractSocket::ConnectedState);
}

TEST_F(ClientChurnTest, ConnectionChurnCannotFillTheDebugLog) {
  // Small files and few of them, so that a log that grows with the churn
  // would be seen rotating.
  DebugLog log;
  log.SetLevel(3);
  log.SetMaxFileSize(64 * 1024);
  log.SetMaxRotatedFiles(2);
  const std::string folder = folder_.File("log");
  log.SetLogDirectory(folder);
  RelayService::Config config = Config();
  config.debug_log = &log;
  config.beacon_interval_ms = 2000;
  Start(std::move(config));
  QSignalSpy accepted(service_.get(), &RelayService::clientAccepted);
  QSignalSpy refused(service_.get(), &RelayService::clientRefused);
  QSignalSpy json_accepted(service_.get(), &RelayService::jsonClientAccepted);
  QSignalSpy json_refused(service_.get(), &RelayService::jsonClientRefused);
  constexpr int kConnections = 20000;
  constexpr int kBatch = 40;
  for (int batch = 0; batch < kConnections / kBatch; ++batch) {
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < kBatch; ++i) {
      clients.push_back(
          std::make_unique<RawClient>(i % 2 == 0 ? service_->ServerPort() : JsonPort()));
      ASSERT_TRUE(clients.back()->connected());
    }
    // Each is taken in, and so logged, before it goes.
    ASSERT_TRUE(WaitFor([&] {
      return accepted.count() + refused.count() + json_accepted.count() + json_refused.count() ==
             (batch + 1) * kBatch;
    }));
    for (const auto& client : clients) client->Reset();  // no TIME_WAIT: ports never run out
  }
  ASSERT_TRUE(WaitFor([&] { return service_->ActiveConnections() + service_->JsonClientCount() == 0; }));
  std::vector<std::string> files;
  uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files.push_back(entry.path().filename().string());
    bytes += entry.file_size();
  }
  std::ranges::sort(files);
  EXPECT_EQ(files, std::vector<std::string>{"debug.log"}) << "the log rotated";
  // Ten events logged freely, then about one a second, each carrying the
  // count of those left out.
  const std::string text = common::testing::ReadBytes(folder + "/debug.log");
  EXPECT_LT(Count(text, "|Connection"), 200u);
  EXPECT_NE(text.find("from this address not logged)"), std::string::npos);
  EXPECT_LT(bytes, 64u * 1024);
}

TEST_F(ClientChurnTest, ARequestAnsweredWhileItsClientResetsIsTheEndOfThatClientOnly) {
  // The request that is answered meets a connection reset by its peer: the
  // answer's write fails and closes the socket in the middle of the answer.
  Start(Config());
  auto watcher = JsonWatcher(R"("enable":true,"nmea":true)");
  QSignalSpy left(service_.get(), &RelayService::jsonClientDisconnected);
  constexpr int kClients = 300;
  for (int i = 0; i < kClients; ++i) {
    RawClient client(JsonPort());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.Send("?VERSION;\n"));
    QTest::qWait(1);  // the relay answers: its VERSION is acknowledged
    client.Send("?WATCH={\"enable\":true,\"json\":true};?POLL;\n?VERSION;?DEVICES;\n");
    client.Reset();
  }
  ASSERT_TRUE(WaitFor([&] { return left.count() == kClients; })) << left.count();
  receiver_.Send(kGga);
  ASSERT_TRUE(WaitFor([&] { return watcher->received().find(kGga) != std::string::npos; }));
}

// Ten clients of one port that stopped reading while the receiver sends at
// full speed: each is dropped, and a newcomer then gets a place.
TEST_F(ClientChurnTest, TenStalledReadersAreDroppedAndANewcomerGetsAPlace) {
  const struct {
    const char* name;
    bool json;
  } cases[] = {{"record port in raw mode", false}, {"JSON watchers of sentences", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RelayService::Config config = Config();
    config.settings.mode = RelayMode::kRaw;
    Start(std::move(config));
    const quint16 port = c.json ? JsonPort() : service_->ServerPort();
    QSignalSpy left(service_.get(), c.json ? &RelayService::jsonClientDisconnected
                                           : &RelayService::clientDisconnected);
    std::vector<std::unique_ptr<StalledClient>> stalled;
    for (int i = 0; i < 10; ++i) {
      stalled.push_back(std::make_unique<StalledClient>(port));
      ASSERT_TRUE(stalled.back()->connected());
      if (c.json) {
        ASSERT_TRUE(stalled.back()->Send("?WATCH={\"enable\":true,\"nmea\":true};\n"));
      }
    }
    ASSERT_TRUE(WaitFor([&] {
      return (c.json ? service_->JsonClientCount() : service_->ActiveConnections()) == 10;
    }));
    if (!c.json) {
      LineClient eleventh(port);
      ASSERT_TRUE(eleventh.WaitForClose()) << "the ten places are not all taken";
      ASSERT_TRUE(WaitFor([&] { return eleventh.received().find("150") != std::string::npos; }));
    }
    // About 2 MB: far more than the stalled clients' windows and the 64 KiB.
    std::string stream;
    for (int i = 0; i < 30000; ++i) stream += kGga;
    receiver_.Send(stream);
    ASSERT_TRUE(WaitFor([&] { return left.count() == 10; }, 20000)) << left.count();
    for (const QList<QVariant>& event : left) {
      EXPECT_EQ(event.at(2).toString(), "stopped reading");
    }
    LineClient newcomer(port);
    if (c.json) {
      EXPECT_TRUE(WaitFor([&] { return newcomer.received().find("VERSION") != std::string::npos; }));
    } else {
      ASSERT_TRUE(newcomer.WaitForLines(1));
      EXPECT_EQ(newcomer.Lines()[0].substr(0, 11), "$PDOVR,101,");
    }
    stalled.clear();
    service_.reset();
  }
}

TEST_F(ClientChurnTest, ABacklogThatNeverShrinksIsAStalledReaderEvenBelowTheBound) {
  RelayService::Config config = Config();
  config.settings.mode = RelayMode::kRaw;
  config.max_unsent_bytes = qint64{1} << 30;
  config.max_stall_ms = 1000;
  Start(std::move(config));
  QSignalSpy left(service_.get(), &RelayService::clientDisconnected);
  StalledClient stalled(service_->ServerPort());
  ASSERT_TRUE(stalled.connected());
  LineClient reader(service_->ServerPort());
  ASSERT_TRUE(reader.WaitForLines(2));
  // About 14 kB a second: the stalled client's small window is soon full,
  // and from then on its backlog only grows.
  std::string burst;
  for (int i = 0; i < 10; ++i) burst += kGga;
  ASSERT_TRUE(WaitFor([&] {
    receiver_.Send(burst);
    QTest::qWait(50);
    return left.count() == 1;
  }, 20000));
  EXPECT_EQ(left.first().at(2).toString(), "stopped reading");
  // The reader, whose backlog is always empty, stays.
  QTest::qWait(1500);
  EXPECT_EQ(left.count(), 1);
  EXPECT_EQ(reader.socket().state(), QAbstractSocket::ConnectedState);
}

TEST_F(ClientChurnTest, JsonClientsThatHoldAPlaceAndSayNothingGiveItUp) {
  RelayService::Config config = Config();
  config.json_partial_request_timeout_ms = 300;
  config.json_idle_timeout_ms = 600;
  config.json_housekeeping_interval_ms = 50;
  Start(std::move(config));
  QSignalSpy left(service_.get(), &RelayService::jsonClientDisconnected);

  // A request that trickles in a byte at a time is never finished.
  LineClient trickle(JsonPort());
  ASSERT_TRUE(WaitFor([&] { return trickle.received().find("VERSION") != std::string::npos; }));
  const std::string request = "?WATCH={\"enable\":true,\"json\":true};";
  for (size_t i = 0; i < request.size() - 1 && trickle.socket().state() ==
                                                   QAbstractSocket::ConnectedState; ++i) {
    trickle.Send(request.substr(i, 1));
    QTest::qWait(30);
  }
  ASSERT_TRUE(trickle.WaitForClose());
  EXPECT_NE(trickle.received().find("\"class\":\"ERROR\",\"message\":\"Request not finished"),
            std::string::npos)
      << trickle.received();
  ASSERT_TRUE(WaitFor([&] { return left.count() == 1; }));

  // 28 watchers and 4 silent clients fill every place; the silent ones go,
  // the watchers stay, and a newcomer finds a place.
  std::vector<std::unique_ptr<LineClient>> watchers;
  for (int i = 0; i < GpsdJsonService::kMaxClients - GpsdJsonService::kSparePlaces; ++i) {
    watchers.push_back(JsonWatcher(R"("enable":true,"json":true)"));
  }
  std::vector<std::unique_ptr<LineClient>> silent;
  for (int i = 0; i < GpsdJsonService::kSparePlaces; ++i) {
    silent.push_back(std::make_unique<LineClient>(JsonPort()));
  }
  ASSERT_TRUE(WaitFor([&] { return service_->JsonClientCount() == GpsdJsonService::kMaxClients; }));
  for (const auto& client : silent) {
    ASSERT_TRUE(client->WaitForClose());
    EXPECT_NE(client->received().find("No request for"), std::string::npos) << client->received();
  }
  EXPECT_EQ(service_->JsonClientCount(), GpsdJsonService::kMaxClients - GpsdJsonService::kSparePlaces);
  LineClient newcomer(JsonPort());
  newcomer.Send("?VERSION;\n");
  ASSERT_TRUE(WaitFor([&] { return Count(newcomer.received(), "VERSION") == 2; }));
  for (const auto& watcher : watchers) {
    EXPECT_EQ(watcher->socket().state(), QAbstractSocket::ConnectedState);
  }

  // With places to spare, a silent client may stay as long as it likes.
  newcomer.socket().disconnectFromHost();
  silent.clear();
  watchers.resize(10);
  ASSERT_TRUE(WaitFor([&] { return service_->JsonClientCount() == 10; }));
  LineClient patient(JsonPort());
  QTest::qWait(1000);
  EXPECT_EQ(patient.socket().state(), QAbstractSocket::ConnectedState);
}

}  // namespace
}  // namespace relay
