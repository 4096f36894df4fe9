#pragma once
// A fixture for tests of the whole relay service: a pseudo-terminal receiver
// plugged behind a link in a temporary folder, and a service on ports the
// system picks, polling the receiver every 5 ms. The JSON port is on a free
// port too, or off, as the test's fixture says; the local clock reads now_,
// the JSON reports' UTC clock kUtcNowMs. The service goes before the receiver
// is unplugged.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "common/core/decimal_separator.h"
#include "common/core/testing/temp_folder.h"
#include "common/qt/testing/pinned_locale.h"
#include "relay/io/relay_service.h"
#include "relay/tests/e2e/pty_receiver.h"

namespace relay::testing {

class RelayFixture : public ::testing::Test {
 public:
  enum class JsonPort { kOff, kOnFreePort };
  // 2026-12-16 09:30:00 UTC.
  static constexpr int64_t kUtcNowMs = 1797413400000;

 protected:
  explicit RelayFixture(JsonPort json_port) : json_port_(json_port) {}

  void SetUp() override {
    ASSERT_EQ(common::SystemDecimalSeparator(), common::testing::expected_decimal_separator);
    receiver_.Plug();
  }
  void TearDown() override {
    service_.reset();
    receiver_.Unplug();
  }

  RelayService::Config Config() {
    RelayService::Config config;
    config.settings.device = receiver_.link();
    config.settings.tcp_port = "0";
    if (json_port_ == JsonPort::kOnFreePort) {
      config.json_on_any_free_port = true;
    } else {
      config.settings.json_port = "0";
    }
    config.decimal_separator = common::SystemDecimalSeparator();
    config.clock = [this] { return now_; };
    config.utc_clock_ms = [] { return kUtcNowMs; };
    config.beacon_interval_ms = 300;
    config.receiver_polling_delay_ms = 5;
    return config;
  }

  // Starts the service of `config`, which must listen on every port it has.
  RelayService& Start(RelayService::Config config) {
    service_ = std::make_unique<RelayService>(std::move(config));
    const common::Status status = service_->Start();
    EXPECT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(service_->JsonListenError(), "");
    return *service_;
  }
  RelayService& Start() { return Start(Config()); }

  common::testing::TempFolder folder_;
  PtyReceiver receiver_{folder_.File("ttyGPS")};
  LocalDays now_ = 46372.0;  // 2026-12-16 00:00 local time
  std::unique_ptr<RelayService> service_;

 private:
  JsonPort json_port_;
};

}  // namespace relay::testing
