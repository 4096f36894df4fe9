/*
 * Checks the rules for receiver settings with tables of inputs and expected results. The functions
 * under test keep no state, so the cases can run in any order.
 */
#include "relay/core/receiver_settings.h"

#include <gtest/gtest.h>

namespace relay {
namespace {

TEST(ReceiverSettingsTest, PortNumberNamesTheSerialDeviceBelowIt) {
  const struct {
    uint8_t port;
    // 255 shows that the numbering goes on past the 16 named ports.
    const char* device;
  } cases[] = {{1, "/dev/ttyS0"}, {3, "/dev/ttyS2"}, {16, "/dev/ttyS15"}, {255, "/dev/ttyS254"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    EXPECT_EQ(PortDeviceName(c.port), c.device);
  }
  // Ties the default name to the first numbered port, so that changing one alone fails here.
  EXPECT_EQ(PortDeviceName(static_cast<uint8_t>(PortNumber::kCom1)), kDefaultPortName);
}

TEST(ReceiverSettingsTest, ClampsReadBufferSizeAndPollingDelay) {
  const struct {
    uint32_t written, stored;
  } buffer_cases[] = {{0, 128}, {100, 128}, {128, 128}, {2048, 2048}, {8192, 8192},
                      {10000, 8192}, {UINT32_MAX, 8192}};
  for (const auto& c : buffer_cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(ClampReadBufferSize(c.written), c.stored);
  }
  const struct {
    // The delay has a lower bound only: 4 is raised to 5, while the largest 16-bit value stays as
    // it is.
    uint16_t written, stored;
  } delay_cases[] = {{0, 5}, {4, 5}, {5, 5}, {6, 6}, {100, 100}, {UINT16_MAX, UINT16_MAX}};
  for (const auto& c : delay_cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(ClampPollingDelay(c.written), c.stored);
  }
}

TEST(ReceiverSettingsTest, BaudRatesGiveTheirBitRates) {
  EXPECT_EQ(BaudRateBitsPerSecond(BaudRate::k1200), 1200);
  EXPECT_EQ(BaudRateBitsPerSecond(BaudRate::k2400), 2400);
  EXPECT_EQ(BaudRateBitsPerSecond(BaudRate::k4800), 4800);
  EXPECT_EQ(BaudRateBitsPerSecond(BaudRate::k9600), 9600);
}

TEST(ReceiverSettingsTest, ReadsOnlyTheFourBaudRates) {
  for (BaudRate rate : {BaudRate::k1200, BaudRate::k2400, BaudRate::k4800, BaudRate::k9600}) {
    SCOPED_TRACE(BaudRateBitsPerSecond(rate));
    EXPECT_EQ(BaudRateFromBitsPerSecond(BaudRateBitsPerSecond(rate)), rate);
  }
  // 4801 shows that a near value is not rounded to 4800, and 19200 that a common speed outside the
  // four is refused.
  for (int32_t refused : {0, -4800, 4801, 19200, 300, 115200}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(BaudRateFromBitsPerSecond(refused), std::nullopt);
  }
}

}  // namespace
}  // namespace relay
