// The relay's JSON port with real parts: a pseudo-terminal plays the GPS
// receiver, and TCP clients on the loopback interface speak the gpsd JSON
// protocol to the relay, beside clients of its own port.

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/core/decimal_separator.h"
#include "common/core/testing/temp_folder.h"
#include "common/qt/testing/pinned_locale.h"
#include "relay/core/nmea_sentence.h"
#include "relay/io/relay_service.h"
#include "relay/tests/capture_file.h"
#include "relay/tests/e2e/line_client.h"
#include "relay/tests/e2e/relay_fixture.h"

namespace relay {
namespace {

using Json = nlohmann::json;
using testing::LineClient;
using testing::RelayFixture;
using testing::StalledClient;
using testing::WaitFor;

const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string kRmc =
    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
// The next second begins: the cycle of kGga and kRmc is complete.
const std::string kNextGga = "$GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4D\r\n";

// A client of the JSON port, which reads its lines as JSON objects too.
class JsonClient : public LineClient {
 public:
  using LineClient::LineClient;
  // The JSON objects among the lines of class `json_class`.
  std::vector<Json> Objects(const char* json_class) const {
    // Sentences and broken lines share the stream with the JSON. With exceptions off, such a line
    // parses to a discarded value, which is no object, and is skipped. The list is built anew from
    // everything received, in order of arrival.
    std::vector<Json> objects;
    for (const std::string& line : Lines()) {
      Json object = Json::parse(line, nullptr, /*allow_exceptions=*/false);
      if (object.is_object() && object.value("class", "") == json_class) {
        objects.push_back(std::move(object));
      }
    }
    return objects;
  }
  // The count covers the whole connection, not what comes after the call: to await a second answer
  // of a class, ask for 2. As in WaitFor, false means the time ran out.
  bool WaitForObjects(const char* json_class, size_t count) {
    return WaitFor([&] { return Objects(json_class).size() >= count; });
  }
};

// The class of a JSON line, "" when it is none.
std::string ClassOf(const std::string& line) {
  const Json object = Json::parse(line, nullptr, /*allow_exceptions=*/false);
  return object.is_object() ? object.value("class", "") : "";
}

class GpsdJsonServiceTest : public RelayFixture {
 protected:
  // The JSON port is a free one, so a test learns it from JsonServerPort() after Start().
  GpsdJsonServiceTest() : RelayFixture(JsonPort::kOnFreePort) {}

  // Needs a started relay. The greeting comes unasked, and waiting for it means that the relay has
  // accepted the client before the test goes on. The check is an EXPECT because an ASSERT cannot
  // return from a function with a result.
  std::unique_ptr<JsonClient> ConnectJson() {
    auto client = std::make_unique<JsonClient>(service_->JsonServerPort());
    EXPECT_TRUE(client->WaitForObjects("VERSION", 1));
    return client;
  }
  std::unique_ptr<JsonClient> Watch(const std::string& members) {
    auto client = ConnectJson();
    client->Send("?WATCH={" + members + "};\n");
    EXPECT_TRUE(client->WaitForObjects("WATCH", 1));
    return client;
  }
};

TEST_F(GpsdJsonServiceTest, AnswersVersionDevicesAndPoll) {
  Start();
  // The DEVICES answer expected below carries the activation time, which a closed receiver does
  // not have.
  ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
  auto client = ConnectJson();
  EXPECT_EQ(client->Lines()[0],
            R"({"class":"VERSION","release":"0.72","rev":"0.72","proto_major":3,"proto_minor":14})");
  // Three requests in one write are answered in their order; the greeting makes the fourth line.
  client->Send("?VERSION;\n?DEVICES;\n?POLL;\n");
  ASSERT_TRUE(client->WaitForLines(4));
  const std::vector<std::string> lines = client->Lines();
  EXPECT_EQ(lines[1], lines[0]);
  EXPECT_EQ(lines[2], R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":")" + receiver_.link() +
                          R"(","driver":"NMEA0183","activated":"2026-12-16T09:30:00.000Z",)"
                          R"("flags":1,"native":0,"bps":4800,"parity":"N","stopbits":1}]})");
  // No sentence has come yet, so both report lists are empty although the device counts as active.
  EXPECT_EQ(lines[3], R"({"class":"POLL","time":"2026-12-16T09:30:00.000Z","active":1,"tpv":[],"sky":[]})");

  // The first client never watches. This second one tells when the report has been made, so that
  // the next POLL is known to find it.
  auto watcher = Watch(R"("enable":true)");
  receiver_.Send(kGga + kRmc + kNextGga);
  ASSERT_TRUE(watcher->WaitForObjects("TPV", 1));
  client->Send("?POLL;\n");
  ASSERT_TRUE(client->WaitForObjects("POLL", 2));
  const Json tpv = client->Objects("POLL").back().at("tpv").at(0);
  // The date comes from RMC (230394) and the time from 123519. The latitude 4807.038 is 48 degrees
  // and 7.038 minutes: 48 + 7.038 / 60 = 48.1173.
  EXPECT_EQ(tpv.value("time", ""), "1994-03-23T12:35:19.000Z");
  EXPECT_NEAR(tpv.value("lat", 0.0), 48.1173, 1e-9);
  EXPECT_EQ(client->socket().state(), QAbstractSocket::ConnectedState);
}

TEST_F(GpsdJsonServiceTest, WatchSendsDevicesWatchThenReportsUntilDisabled) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
  // Three clients side by side: one for reports, one for sentences, and one that has asked for
  // nothing and must stay at its greeting.
  auto json = Watch(R"("enable":true,"json":true)");
  auto nmea = Watch(R"("enable":true,"nmea":true,"scaled":true)");
  auto idle = ConnectJson();
  EXPECT_EQ(ClassOf(json->Lines()[1]), "DEVICES");
  EXPECT_EQ(json->Lines()[2],
            R"({"class":"WATCH","enable":true,"json":true,"nmea":false,"raw":0,"scaled":false,)"
            R"("timing":false,"split24":false,"pps":false})");
  EXPECT_EQ(ClassOf(nmea->Lines()[2]), "WATCH");
  EXPECT_NE(nmea->Lines()[2].find(R"("nmea":true)"), std::string::npos);

  const std::string stream = testing::ReceiverStream("mtk-3329.log");
  receiver_.Send(stream);
  // Seconds 102127 to 102131, the last ended by its RMC.
  ASSERT_TRUE(json->WaitForObjects("TPV", 5)) << json->received();
  const Json last = json->Objects("TPV").back();
  EXPECT_EQ(last.value("time", ""), "2011-02-21T10:21:31.000Z");
  EXPECT_EQ(last.value("mode", 0), 2);
  EXPECT_NEAR(last.value("lat", 0.0), 51.484366667, 1e-9);
  EXPECT_NEAR(last.value("lon", 0.0), 6.538173333, 1e-9);
  EXPECT_EQ(json->Objects("SKY").back().value("uSat", 0), 4);
  // The sentences byte for byte, each with CR LF, after VERSION, DEVICES, WATCH.
  ASSERT_TRUE(WaitFor([&] { return nmea->received().size() >= stream.size(); }));
  const std::string& got = nmea->received();
  // The JSON lines start with a brace, so the first CR LF followed by a dollar sign is the end of
  // WATCH. Adding 2 steps over that CR LF and keeps the dollar sign.
  EXPECT_EQ(got.substr(got.find("\r\n$") + 2), stream);
  EXPECT_EQ(idle->Lines().size(), 1u) << "no reports without a watch";

  json->Send("?WATCH={\"enable\":false};\n");
  ASSERT_TRUE(json->WaitForObjects("WATCH", 2));
  EXPECT_NE(json->Lines().back().find(R"("enable":false)"), std::string::npos);
  // Counted after the WATCH answer, when the reports are already off. The sentence watcher acts as
  // the control: once it has the stream a second time, the relay has read it all.
  const size_t reports = json->Objects("TPV").size();
  const size_t before = nmea->received().size();
  receiver_.Send(stream);
  ASSERT_TRUE(WaitFor([&] { return nmea->received().size() >= before + stream.size(); }));
  // That nothing comes cannot be waited for, so a report sent by mistake gets 50 ms to arrive
  // before the count is compared.
  QTest::qWait(50);
  EXPECT_EQ(json->Objects("TPV").size(), reports) << "no reports once disabled";
}

TEST_F(GpsdJsonServiceTest, ARequestIsAnsweredAtItsSemicolonWithoutALineEnd) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
  auto client = ConnectJson();
  // As a map program's GPS detector sends it, then waits for the answer.
  client->Send(R"(?WATCH={"enable":true,"nmea":true,"raw":true};)");
  ASSERT_TRUE(client->WaitForObjects("WATCH", 1)) << client->received();
  EXPECT_EQ(client->Objects("DEVICES").size(), 1u);
  client->Send("?VERSION;?DEVICES;");
  // Waiting for DEVICES is enough, as VERSION was asked first. Both counts are 2: one VERSION is
  // the greeting, and one DEVICES came with the WATCH.
  ASSERT_TRUE(client->WaitForObjects("DEVICES", 2));
  EXPECT_EQ(client->Objects("VERSION").size(), 2u);
  receiver_.Send(kGga);
  // A lone GGA completes no cycle, yet it must arrive: sentences are passed on without waiting for
  // the end of the second.
  ASSERT_TRUE(WaitFor([&] { return client->received().ends_with(kGga); }));
  EXPECT_TRUE(client->Objects("ERROR").empty());
}

TEST_F(GpsdJsonServiceTest, ADeviceNamedIsTheReceiverOrAnError) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
  const std::string path = receiver_.link();
  auto mine = Watch(R"("enable":true,"json":true,"device":")" + path + "\"");
  EXPECT_EQ(mine->Objects("WATCH")[0].value("device", ""), path);
  // Not Watch(), which would wait for a WATCH that a refused request does not bring.
  auto other = ConnectJson();
  other->Send(R"(?WATCH={"enable":true,"json":true,"nmea":true,"device":"/dev/ttyUSB7"};)");
  ASSERT_TRUE(other->WaitForObjects("ERROR", 1));
  EXPECT_EQ(other->Objects("ERROR")[0].value("message", ""), "No such device as /dev/ttyUSB7");

  // The four requests name no device, the receiver's path, a speed without a path, and a foreign
  // path. The first three must get the same DEVICE answer.
  const struct {
    std::string request;
    std::string answer;  // the class, or the error's message
  } asks[] = {
      {"?DEVICE;", "DEVICE"},
      {"?DEVICE={\"path\":\"" + path + "\",\"bps\":115200};", "DEVICE"},
      {"?DEVICE={\"bps\":9600};", "DEVICE"},
      {R"(?DEVICE={"path":"/dev/ttyUSB7"};)", "No such device as /dev/ttyUSB7"},
  };
  auto asker = ConnectJson();
  for (const auto& c : asks) {
    SCOPED_TRACE(c.request);
    // The asker watches nothing, so no report can slip in between: the line at this index is the
    // answer to the request just sent.
    const size_t before = asker->Lines().size();
    asker->Send(c.request);
    ASSERT_TRUE(asker->WaitForLines(before + 1));
    const Json answer = Json::parse(asker->Lines()[before], nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(answer.is_object()) << asker->Lines()[before];
    if (c.answer == "DEVICE") {
      EXPECT_EQ(answer.value("class", ""), "DEVICE");
      EXPECT_EQ(answer.value("path", ""), path);
      // The requests for 115200 and 9600 are answered like the plain one, with the 4800 in use.
      EXPECT_EQ(answer.value("bps", 0), 4800) << "the receiver's settings stay";
    } else {
      EXPECT_EQ(answer.value("class", ""), "ERROR");
      EXPECT_EQ(answer.value("message", ""), c.answer);
    }
  }

  receiver_.Send(kGga + kRmc + kNextGga);
  // The accepted watcher shows that the report went out. The refused one had asked for both JSON
  // and sentences, and must have got neither.
  ASSERT_TRUE(mine->WaitForObjects("TPV", 1));
  QTest::qWait(50);
  EXPECT_TRUE(other->Objects("TPV").empty());
  EXPECT_EQ(other->received().find('$'), std::string::npos) << "no sentences either";
}

TEST_F(GpsdJsonServiceTest, RawWatchersGetTheSentencesAsNmeaWatchersDo) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
  const char* watches[] = {R"("enable":true,"raw":1)", R"("enable":true,"raw":2)",
                           R"("enable":true,"nmea":true,"raw":true)", R"("enable":true,"nmea":true)"};
  std::vector<std::unique_ptr<JsonClient>> clients;
  for (const char* watch : watches) clients.push_back(Watch(watch));
  EXPECT_EQ(clients[1]->Objects("WATCH")[0].value("raw", 0), 2);
  // The default is true, so an answer that leaves the member out fails the test as well.
  EXPECT_FALSE(clients[0]->Objects("WATCH")[0].value("json", true)) << "raw is no JSON watch";
  const std::string stream = kGga + kRmc + kNextGga;
  receiver_.Send(stream);
  for (size_t i = 0; i < clients.size(); ++i) {
    SCOPED_TRACE(watches[i]);
    ASSERT_TRUE(WaitFor([&] { return clients[i]->received().ends_with(stream); }));
    // If each sentence came twice in a row, the stream could not end in this text. If the whole
    // stream came twice, the first match would lie before the end. Both checks together leave one
    // copy.
    EXPECT_EQ(clients[i]->received().find(stream), clients[i]->received().size() - stream.size())
        << "each sentence once";
    EXPECT_TRUE(clients[i]->Objects("TPV").empty());
  }
}

TEST_F(GpsdJsonServiceTest, ASkyGoesOutWhenItChangesAndToANewWatcherAtOnce) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
  auto first = Watch(R"("enable":true,"json":true)");
  const std::string stream = testing::ReceiverStream("mtk-3329.log");
  receiver_.Send(stream);
  ASSERT_TRUE(first->WaitForObjects("TPV", 5));
  // Five seconds; the sky changes in some of them only (signal strengths).
  const size_t skies = first->Objects("SKY").size();
  EXPECT_GE(skies, 1u);
  EXPECT_LT(skies, 5u) << "an unchanged sky is not sent again";
  auto second = Watch(R"("enable":true,"json":true)");
  ASSERT_TRUE(second->WaitForObjects("SKY", 1)) << "the sky without waiting for a change";
  // Index 3 follows VERSION, DEVICES and WATCH. The receiver sends nothing more at this point, so
  // this SKY must be the stored one.
  EXPECT_EQ(ClassOf(second->Lines()[3]), "SKY") << "right after WATCH";
  EXPECT_EQ(second->Objects("SKY")[0], first->Objects("SKY").back());
  auto asks_only = ConnectJson();
  asks_only->Send("?WATCH;");
  ASSERT_TRUE(asks_only->WaitForObjects("WATCH", 1));
  QTest::qWait(50);
  EXPECT_TRUE(asks_only->Objects("SKY").empty()) << "asking for the policy starts no watch";
}

TEST_F(GpsdJsonServiceTest, TheJsonReportDoesNotWaitForThePollTick) {
  RelayService::Config config = Config();
  // A tick that never comes while the test runs: only reading the receiver
  // when it is readable can bring the report.
  config.receiver_polling_delay_ms = 65535;
  Start(std::move(config));
  ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
  // Makes sure the setting was taken over unchanged. At about 65 s it lies far beyond the 10 s
  // that WaitFor allows, so a report that needed the tick would fail the test.
  ASSERT_EQ(service_->receiver().polling_delay_ms(), 65535);
  auto json = Watch(R"("enable":true,"json":true)");
  receiver_.Send(kGga + kRmc + kNextGga);
  ASSERT_TRUE(json->WaitForObjects("TPV", 1));
  EXPECT_EQ(json->Objects("TPV")[0].value("time", ""), "1994-03-23T12:35:19.000Z");
  // Shows that the tick really has not come: the receiver object still holds no time, though the
  // JSON client already has 12:35:19.
  EXPECT_EQ(service_->receiver().utc_time(), "000000") << "the record side still waits for the tick";
}

TEST_F(GpsdJsonServiceTest, AReceiverUnpluggedAndBackIsToldAsDevice) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
  auto json = Watch(R"("enable":true)");  // no format named: JSON
  EXPECT_NE(json->Lines()[2].find(R"("json":true)"), std::string::npos);
  receiver_.Unplug();
  ASSERT_TRUE(json->WaitForObjects("DEVICE", 1));
  // A receiver that is gone is told by the missing member, not by an empty one; when it is back,
  // the time of activation is there again.
  EXPECT_FALSE(json->Objects("DEVICE")[0].contains("activated"));
  receiver_.Plug();
  ASSERT_TRUE(json->WaitForObjects("DEVICE", 2));
  EXPECT_EQ(json->Objects("DEVICE")[1].value("activated", ""), "2026-12-16T09:30:00.000Z");
  EXPECT_EQ(json->socket().state(), QAbstractSocket::ConnectedState);
}

TEST_F(GpsdJsonServiceTest, EveryBadRequestIsAnErrorAndTheConnectionStays) {
  Start();
  // The broken JSON has neither closing brace nor semicolon, so the line end finishes it. The
  // garbage is 10240 bytes against a limit of 8192. The binary case passes its length of 5,
  // because a string built from the literal alone would stop at the leading zero byte.
  const struct {
    const char* name;
    std::string request;
    std::string error;
  } cases[] = {
      {"unknown command", "?FOO;\n", "Unrecognized request '?FOO'"},
      {"no request at all", "GET / HTTP/1.0\r\n", "Unrecognized request: a request begins with '?'"},
      {"broken JSON", "?WATCH={\"enable\":tru;\n", "Invalid WATCH: the object does not end"},
      {"10 KB of garbage in one line", std::string(10 * 1024, 'z') + "\n",
       "Request too long: more than 8192 bytes without ';' or a line end; discarded"},
      {"binary garbage", std::string("\0\xff\x80\x01\n", 5),
       "Unrecognized request: a request begins with '?'"},
  };
  auto client = ConnectJson();
  size_t errors = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client->Send(c.request);
    // The counter goes up inside the assertion, which evaluates its argument once.
    ASSERT_TRUE(client->WaitForObjects("ERROR", ++errors));
    EXPECT_EQ(client->Objects("ERROR").back().value("message", ""), c.error);
    client->Send("?VERSION;\n");
    // The greeting is the one extra VERSION: after the first bad request, two are expected. An
    // answer here also shows that nothing of the bad request is left over to spoil the next one.
    ASSERT_TRUE(client->WaitForObjects("VERSION", errors + 1)) << "still answering";
  }
  EXPECT_EQ(client->Objects("ERROR").size(), errors) << "one error a bad request";
  EXPECT_EQ(service_->JsonServerPort() != 0, true);
}

TEST_F(GpsdJsonServiceTest, AThirtyThirdClientIsRefused) {
  Start();
  QSignalSpy refused(service_.get(), &RelayService::jsonClientRefused);
  std::vector<std::unique_ptr<JsonClient>> clients;
  // ConnectJson waits for each greeting, so all places are taken before the next client tries. The
  // refusal text below spells out 32 and has to change along with kMaxClients.
  for (int n = 0; n < GpsdJsonService::kMaxClients; ++n) clients.push_back(ConnectJson());
  JsonClient extra(service_->JsonServerPort());
  ASSERT_TRUE(extra.WaitForClose());
  EXPECT_EQ(extra.received(), "{\"class\":\"ERROR\",\"message\":\"Too many clients: at most 32 at a time\"}\r\n");
  EXPECT_EQ(refused.count(), 1);
  for (auto& client : clients) EXPECT_EQ(client->socket().state(), QAbstractSocket::ConnectedState);
  QSignalSpy left(service_.get(), &RelayService::jsonClientDisconnected);
  clients[5]->socket().disconnectFromHost();
  // The place is free once the relay has noticed the disconnect, not when the client asks for it.
  // Connecting earlier could still be refused.
  ASSERT_TRUE(WaitFor([&] { return left.count() == 1; }));
  JsonClient again(service_->JsonServerPort());
  ASSERT_TRUE(again.WaitForObjects("VERSION", 1)) << "a freed place is taken again";
}

TEST_F(GpsdJsonServiceTest, AClientThatNeverReadsIsDroppedAndTheOthersMissNothing) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
  auto reader = Watch(R"("enable":true,"nmea":true)");
  // The stalled client: a small receive window, one request, never a read.
  StalledClient stalled(service_->JsonServerPort());
  ASSERT_TRUE(stalled.connected());
  ASSERT_TRUE(stalled.Send("?WATCH={\"nmea\":true};\n"));
  // Set up before the stream goes out, because a spy records no signal emitted earlier.
  QSignalSpy dropped(service_.get(), &RelayService::jsonClientDisconnected);
  // kGga has 67 bytes with its CR LF, so 45000 of them are 3,015,000 bytes.
  constexpr int kSentences = 45000;  // about 3 MB, more than the kernel buffers
  std::string stream;
  for (int i = 0; i < kSentences; ++i) stream += kGga;
  receiver_.Send(stream);
  ASSERT_TRUE(WaitFor([&] { return !dropped.isEmpty(); }, 30000)) << "the stalled client stays";
  EXPECT_EQ(dropped.first().at(2).toString(), "stopped reading");
  // Counts line ends in place: Lines() would copy some 45000 strings at every check, and WaitFor
  // checks about every 5 ms.
  ASSERT_TRUE(WaitFor(
      [&] { return std::ranges::count(reader->received(), '\n') >= 3 + kSentences; }, 30000));
  // Exactly three JSON lines and the sentences: none lost, none doubled, while the other client
  // was stuck.
  EXPECT_EQ(reader->Lines().size(), 3u + kSentences);
}

TEST_F(GpsdJsonServiceTest, TenRecordAndTenJsonClientsGetEveryReport) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
  std::vector<std::unique_ptr<LineClient>> record;
  std::vector<std::unique_ptr<JsonClient>> json;
  for (int n = 0; n < 10; ++n) {
    record.push_back(std::make_unique<LineClient>(service_->ServerPort()));
    ASSERT_TRUE(record.back()->WaitForLines(2));
    json.push_back(Watch(R"("enable":true,"json":true)"));
  }
  // One cycle a write, each left to the poll tick before the next.
  std::string cycle;
  for (const std::string& line : testing::ReceiverLines("mtk-3329.log")) {
    cycle += line + "\r\n";
    // An RMC ends the second in this log, so the collected lines go out with it. Lines after the
    // last RMC would stay unsent.
    if (line.rfind("$GPRMC", 0) == 0) {
      receiver_.Send(cycle);
      cycle.clear();
      QTest::qWait(30);
    }
  }
  for (auto& client : json) ASSERT_TRUE(client->WaitForObjects("TPV", 5));
  // The position in the record has five decimals and the locale's separator: 6.538173333 becomes
  // 53817 after the separator, and 51.484366667 becomes 48437.
  const std::string last_record = "200 102131.000 E6" +
                                  std::string(1, common::testing::expected_decimal_separator) +
                                  "53817 N51" + common::testing::expected_decimal_separator +
                                  "48437 0 4";
  for (auto& client : record) {
    ASSERT_TRUE(WaitFor([&] { return client->Lines().back() == last_record; })) << client->received();
  }
  QTest::qWait(50);
  // From the first fix on, all were connected: each got the same lines.
  const auto from_first_fix = [](const LineClient& client) {
    const std::string& text = client.received();
    return text.substr(text.find("\r\n200 ") + 2);
  };
  EXPECT_GE(record[0]->Lines().size(), 2u + 5u);
  for (auto& client : record) EXPECT_EQ(from_first_fix(*client), from_first_fix(*record[0]));
  // Compared from the very first byte: the JSON clients all had their greeting and watch answers
  // before any sentence was sent.
  for (auto& client : json) EXPECT_EQ(client->received(), json[0]->received());
  EXPECT_EQ(json[0]->Objects("TPV").size(), 5u);
}

TEST_F(GpsdJsonServiceTest, SimulationReportsTheSimulatedPosition) {
  RelayService::Config config = Config();
  config.simulation = true;
  // Read as longitude, latitude, speed in km/h and satellites. 36 km/h is 10.0 m/s in the TPV and
  // 36 / 1.852 = 19.438 knots in the RMC; the 7 appears as 07 in the GGA.
  config.settings.simulated_position = "E8,12345 N50,12345 36 7";
  Start(std::move(config));
  auto json = Watch(R"("enable":true,"json":true)");
  auto nmea = Watch(R"("enable":true,"nmea":true)");
  receiver_.Send(kGga + kRmc + kNextGga);  // the receiver's position plays no part
  ASSERT_TRUE(json->WaitForObjects("TPV", 2));
  for (const Json& tpv : json->Objects("TPV")) {
    // dump() writes the members in alphabetical order, whatever their order on the wire, so the
    // expected text is sorted too.
    EXPECT_EQ(tpv.dump(),
              R"({"class":"TPV","device":")" + receiver_.link() +
                  R"(","lat":50.12345,"lon":8.12345,"mode":2,"speed":10.0,"time":"2026-12-16T09:30:00.000Z"})");
  }
  // Sentence watchers get the simulated position as a receiver would send
  // it, beside the receiver's own sentences: 50.12345 N is 5007.40700.
  const std::string gga = "$GPGGA,093000.00,5007.40700,N,00807.40700,E,1,07,,,M,,M,,*";
  const std::string rmc = "$GPRMC,093000.00,A,5007.40700,N,00807.40700,E,19.438,,161226,,*";  // 36 km/h
  ASSERT_TRUE(WaitFor([&] {
    const std::string& got = nmea->received();
    return got.find(gga) != std::string::npos && got.find(rmc) != std::string::npos &&
           got.find(kNextGga) != std::string::npos;
  })) << nmea->received();
  for (const std::string& line : nmea->Lines()) {
    // Simulated sentences carry the relay's time, 0930, and the receiver's own carry 1235. The
    // expected texts above stop at the asterisk, so the checksums are checked here, with the CR
    // that Lines() cut off put back.
    if (line.starts_with("$GPGGA,0930") || line.starts_with("$GPRMC,0930")) {
      EXPECT_FALSE(HasChecksumMismatch(line + "\r")) << line;
    }
  }
  EXPECT_TRUE(json->received().find('$') == std::string::npos) << "JSON watchers get no sentences";
}

TEST_F(GpsdJsonServiceTest, ATakenJsonPortLeavesTheRelayRunning) {
  // Taken on either loopback address, the port is not half served.
  const struct {
    const char* name;
    QHostAddress taken;
  } squatters[] = {{"IPv4", QHostAddress(QHostAddress::LocalHost)},
                   {"IPv6", QHostAddress(QHostAddress::LocalHostIPv6)}};
  for (const auto& c : squatters) {
    SCOPED_TRACE(c.name);
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(c.taken, 0));
    RelayService::Config config = Config();
    // Without this the configured port would not be used, and the relay would not meet the
    // squatter.
    config.json_on_any_free_port = false;
    config.settings.json_port = std::to_string(squatter.serverPort());
    service_ = std::make_unique<RelayService>(std::move(config));
    ASSERT_TRUE(service_->Start().ok());
    EXPECT_EQ(service_->JsonListenError(),
              "Cannot listen for JSON clients on " + c.taken.toString().toStdString() + " port " +
                  std::to_string(squatter.serverPort()) + ": The bound address is already in use");
    EXPECT_EQ(service_->JsonServerPort(), 0);
    // One taken address is enough to give up the other one as well: no address is listened on, and
    // the port reads 0.
    EXPECT_TRUE(service_->JsonListeningAddresses().empty());
    LineClient record(service_->ServerPort());
    ASSERT_TRUE(record.WaitForLines(3)) << "the relay's own port serves on";
    // Ends this relay before the next round, which would otherwise construct its own while this
    // one still exists.
    service_.reset();
  }

  // Port 0 switches the JSON port off and is no error; a text that is no number is reported.
  // Either way Start() succeeds.
  const struct {
    const char* port;
    const char* address;
    std::string error;
  } settings[] = {
      {"0", "", ""},
      {"json", "", "Cannot listen for JSON clients on port json: not a port number (0 to 65535)"},
  };
  for (const auto& c : settings) {
    SCOPED_TRACE(c.port);
    RelayService::Config other = Config();
    other.json_on_any_free_port = false;
    other.settings.json_port = c.port;
    other.settings.json_address = c.address;
    RelayService relay(std::move(other));
    ASSERT_TRUE(relay.Start().ok());
    EXPECT_EQ(relay.JsonListenError(), c.error);
    EXPECT_EQ(relay.JsonServerPort(), 0);
  }
}

TEST_F(GpsdJsonServiceTest, ListensOnTheAddressesItIsGiven) {
  // "localhost" is read from /etc/hosts: the resolver asks no server.
  const struct {
    // The addresses as the relay reports them, and those a client must get through on. They differ
    // for "any", which is reported as one entry but serves both loopback addresses.
    const char* address;
    std::vector<QString> listening;
    std::vector<QHostAddress> reachable;
  } cases[] = {
      {"", {"127.0.0.1", "::1"},
       {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}},
      {"::1", {"::1"}, {QHostAddress(QHostAddress::LocalHostIPv6)}},
      {"127.0.0.1", {"127.0.0.1"}, {QHostAddress(QHostAddress::LocalHost)}},
      {"any", {"any"},
       {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    RelayService::Config config = Config();
    config.settings.json_address = c.address;
    Start(std::move(config));
    EXPECT_EQ(service_->JsonListeningAddresses(), c.listening);
    EXPECT_TRUE(service_->JsonListenNotes().empty());
    for (const QHostAddress& address : c.reachable) {
      SCOPED_TRACE(address.toString().toStdString());
      // A bare socket, since LineClient connects to the IPv4 loopback address and could not try
      // ::1.
      QTcpSocket client;
      client.connectToHost(address, service_->JsonServerPort());
      ASSERT_TRUE(WaitFor([&] { return client.bytesAvailable() > 0; }));
      EXPECT_TRUE(client.readAll().startsWith(R"({"class":"VERSION")"));
    }
    service_.reset();
  }
  // Every address of a host name, each once.
  RelayService::Config config = Config();
  config.settings.json_address = "localhost";
  Start(std::move(config));
  const std::vector<QString> listening = service_->JsonListeningAddresses();
  EXPECT_FALSE(listening.empty());
  // Whether ::1 belongs to localhost depends on the machine's hosts file, so the IPv4 address
  // alone is required.
  EXPECT_NE(std::ranges::find(listening, QString("127.0.0.1")), listening.end());
  for (const QString& address : listening) {
    EXPECT_EQ(std::ranges::count(listening, address), 1) << address.toStdString();
  }
}

TEST_F(GpsdJsonServiceTest, ShutdownClosesTheJsonClientsToo) {
  Start();
  auto json = Watch(R"("enable":true,"json":true)");
  LineClient record(service_->ServerPort());
  ASSERT_TRUE(record.WaitForLines(2));
  QSignalSpy finished(service_.get(), &RelayService::finished);
  QSignalSpy disconnected(service_.get(), &RelayService::jsonClientDisconnected);
  // Shutdown() is not complete when it returns: the connections close while the event loop runs,
  // and finished() tells the end. The spies therefore have to exist before the call.
  service_->Shutdown();
  ASSERT_TRUE(json->WaitForClose());
  ASSERT_TRUE(record.WaitForClose());
  ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
  EXPECT_EQ(service_->JsonClientCount(), 0);
  EXPECT_TRUE(disconnected.isEmpty()) << "the clients' going at shutdown is no news";
}

TEST_F(GpsdJsonServiceTest, ShutdownFinishesDespiteAJsonClientThatStoppedReading) {
  RelayService::Config config = Config();
  // 1 GiB, far above the 60000 * 67 = 4,020,000 bytes sent below, so the limit on unsent data
  // cannot drop the client first.
  config.max_unsent_bytes = qint64{1} << 30;  // the stalled client is kept
  Start(std::move(config));
  ASSERT_TRUE(WaitFor([&] { return service_->receiver().IsOpen(); }));
  // A small receive window and never a read; then more sentences than the
  // kernel buffers for it, so that they wait in the relay when it shuts down.
  StalledClient stalled(service_->JsonServerPort());
  ASSERT_TRUE(stalled.connected());
  ASSERT_TRUE(stalled.Send("?WATCH={\"enable\":true,\"nmea\":true};\n"));
  // connect() can succeed in the kernel before the relay has accepted the client, so the relay's
  // own count is awaited.
  ASSERT_TRUE(WaitFor([&] { return service_->JsonClientCount() == 1; }));
  QTest::qWait(100);  // the watch is answered
  std::string stream;
  for (int i = 0; i < 60000; ++i) stream += kGga;
  receiver_.Send(stream);
  QTest::qWait(500);  // the relay reads what is left in the pty
  // Without this check the test could pass for the wrong reason, with no stalled client left to
  // hold up the shutdown.
  ASSERT_EQ(service_->JsonClientCount(), 1) << "the stalled client was dropped before the shutdown";
  QSignalSpy finished(service_.get(), &RelayService::finished);
  service_->Shutdown();
  // The client never drains its data, so a shutdown that waited for everything to be sent would
  // run into the time limit here.
  ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; })) << "Shutdown never finished";
  EXPECT_EQ(service_->JsonClientCount(), 0);
}

}  // namespace
}  // namespace relay
