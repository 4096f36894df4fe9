// Fuzz target: both of the relay's services driven through real loopback
// sockets by clients that connect, send, read, close and reset at moments
// the input chooses, while the receiver's sentences arrive in between.
//
// Input: a script of steps, two bytes each: an operation and its argument.
//   0 connect a client (argument's low bit: the JSON port or the record port)
//   1 client (argument % clients) sends the next (argument / 8 + 1) bytes of
//     the input's tail, which also feeds the requests of step 5
//   2 client closes    3 client resets (SO_LINGER 0)    4 client stops sending
//   5 client sends a known request (argument picks it)
//   6 the receiver delivers a sentence (argument picks it)
//   7 the event loop runs (argument / 16 + 1 rounds)
//   8 client reads what it has been sent
// Properties: nothing crashes or touches freed memory (the sanitizers see
// it); everything a JSON client reads is whole lines that are JSON objects
// or the receiver's sentences; once every client has gone, both services
// hold no client; and a newcomer is still greeted on each port.

#include <QCoreApplication>
#include <QEvent>


#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/testing/fuzz_check.h"
#include "relay/fuzz/json_line_check.h"
#include "relay/io/relay_service.h"
#include "relay/tests/e2e/raw_client.h"

namespace {

constexpr size_t kMaxClients = 12;
constexpr size_t kMaxSteps = 400;

const char* const kRequests[] = {
    "?VERSION;\n",
    "?DEVICES;\n",
    "?POLL;\n",
    "?WATCH={\"enable\":true,\"json\":true};\n",
    "?WATCH={\"enable\":true,\"nmea\":true};\n",
    "?WATCH={\"enable\":false};\n",
    "?VERSION;?POLL;?DEVICES;\n",
    "?WATCH={\"enable\":true,\"json\":true,\"nmea\":true};?POLL;\n",
};

const char* const kSentences[] = {
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r",
    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r",
    "$GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4D\r",
    "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r",
    "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r",
};

// A client of one of the ports. Each comes from an address of its own in
// 127.0.0.0/8: the closed connections that wait out TIME_WAIT after
// thousands of runs would otherwise use up the ports of 127.0.0.1.
class Client : public relay::testing::RawClient {
 public:
  Client(quint16 port, bool json) : RawClient(port, NextSource()), json_(json) {
    if (!connected()) {
      std::fprintf(stderr, "cannot connect to port %u: %s\n", port, std::strerror(error()));
      FUZZ_CHECK(false);
    }
  }
  bool json() const { return json_; }

 private:
  static uint32_t NextSource() {
    static uint32_t next = 0;
    return (127u << 24) | (1u << 16) | (next++ & 0xffffu);
  }
  bool json_;
};

void RunEventLoop(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Every complete line a JSON client got is an object of the protocol or a
// sentence of the receiver.
void CheckJsonClientBytes(const std::string& received) {
  size_t start = 0;
  for (size_t end; (end = received.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = received.substr(start, end - start);
    if (line.starts_with("$")) continue;
    relay::fuzz::CheckJsonLine(line + "\r\n");
  }
}

QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "relay_services_fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Application();
  relay::RelayService::Config config;
  config.settings.device = "/nonexistent/relay-services-fuzz";
  config.settings.tcp_port = "0";
  config.json_on_any_free_port = true;
  config.beacon_interval_ms = 5;
  config.clock = [] { return 46372.0; };
  config.utc_clock_ms = [] { return int64_t{1797413400000}; };
  auto service = std::make_unique<relay::RelayService>(config);
  FUZZ_CHECK(service->Start().ok());
  FUZZ_CHECK(service->JsonServerPort() != 0);

  const size_t script = std::min(size / 2, kMaxSteps) * 2;
  std::string_view tail(reinterpret_cast<const char*>(data) + script, size - script);
  std::vector<std::unique_ptr<Client>> clients;
  for (size_t at = 0; at < script; at += 2) {
    const uint8_t operation = data[at] % 9;
    const uint8_t argument = data[at + 1];
    if (operation == 0) {
      if (clients.size() < kMaxClients) {
        const bool json = argument % 2 == 0;
        clients.push_back(std::make_unique<Client>(
            json ? service->JsonServerPort() : service->ServerPort(), json));
      }
      continue;
    }
    if (operation == 6) {
      // As if the receiver's port had been read: both services hear of it.
      service->receiver().ProcessInput(std::string(kSentences[argument % std::size(kSentences)]) +
                                       "\n");
      continue;
    }
    if (operation == 7) {
      RunEventLoop(argument / 16 + 1);
      continue;
    }
    if (clients.empty()) continue;
    Client& client = *clients[argument % clients.size()];
    switch (operation) {
      case 1: {
        const size_t count = std::min<size_t>(argument / 8 + 1, tail.size());
        client.Send(tail.substr(0, count));
        tail.remove_prefix(count);
        break;
      }
      case 2: client.Close(); break;
      case 3: client.Reset(); break;
      case 4: client.StopSending(); break;
      case 5: client.Send(kRequests[argument % std::size(kRequests)]); break;
      case 8: client.Read(); break;
    }
  }

  // The clients still there read what they were sent; then all go.
  RunEventLoop(3);
  for (const std::unique_ptr<Client>& client : clients) {
    client->Read();
    if (client->json()) CheckJsonClientBytes(client->received());
    client->Close();
  }
  for (int round = 0; round < 200 && (service->ActiveConnections() != 0 ||
                                      service->JsonClientCount() != 0); ++round) {
    RunEventLoop(1);
  }
  FUZZ_CHECK(service->ActiveConnections() == 0);
  FUZZ_CHECK(service->JsonClientCount() == 0);

  // Still serving: a newcomer of each port is greeted.
  Client json(service->JsonServerPort(), true);
  Client record(service->ServerPort(), false);
  for (int round = 0; round < 200 && (json.received().find("\"VERSION\"") == std::string::npos ||
                                      record.received().find("\r\n") == std::string::npos);
       ++round) {
    RunEventLoop(1);
    json.Read();
    record.Read();
  }
  FUZZ_CHECK(json.received().find("\"VERSION\"") != std::string::npos);
  FUZZ_CHECK(record.received().starts_with("101 "));
  json.Close();
  record.Close();
  service.reset();
  RunEventLoop(1);
  return 0;
}
