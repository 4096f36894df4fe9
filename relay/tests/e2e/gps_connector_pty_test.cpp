// GpsConnector on a real pseudo-terminal: the test holds the master side and
// plays the receiver; the component opens the slave side by its path, as it
// would open /dev/ttyUSB0.

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>

#include "common/core/decimal_separator.h"
#include "relay/io/gps_connector.h"
#include "relay/tests/capture_file.h"
#include "common/qt/testing/pinned_locale.h"

namespace relay {
namespace {

const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string kRmc =
    "$GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*60\r\n";

// Runs the event loop until `done` holds; false if it never does within a
// generous bound (a hang guard, not a speed requirement).
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) QTest::qWait(5);
  return done();
}

class GpsConnectorPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256] = {};
    ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    slave_path_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }

  // A connector on the slave side that polls quickly.
  void Configure(GpsConnector& gps) {
    gps.SetPortName(QString::fromStdString(slave_path_));
    gps.SetPollingDelay(5);
  }

  void Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        QTest::qWait(5);  // the pty queue is full until the component reads
      }
    }
  }

  // Bytes that the component wrote, waiting until `count` have arrived.
  std::string ReadFromComponent(size_t count) {
    std::string got;
    WaitFor([&] {
      char buffer[256];
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<size_t>(n));
      return got.size() >= count;
    });
    return got;
  }

  speed_t LineSpeed() {
    termios tio{};
    ::tcgetattr(slave_, &tio);
    return ::cfgetospeed(&tio);
  }

  void Unplug() {
    ::close(master_);
    master_ = -1;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

TEST_F(GpsConnectorPtyTest, OpensWithItsLineSettingsAndSendsTheInitCommand) {
  const struct {
    BaudRate rate;
    speed_t speed;
  } cases[] = {{BaudRate::k1200, B1200}, {BaudRate::k4800, B4800}, {BaudRate::k9600, B9600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.speed));
    GpsConnector gps;
    Configure(gps);
    gps.SetBaudRate(c.rate);  // written while closed, used by Open
    gps.Open();
    ASSERT_TRUE(gps.IsOpen());
    EXPECT_EQ(LineSpeed(), c.speed);
    EXPECT_EQ(ReadFromComponent(13), "AT^SGPSS=1,1\r");
    EXPECT_EQ(gps.SendInitCommand(), 13u);
    EXPECT_EQ(ReadFromComponent(13), "AT^SGPSS=1,1\r");
    gps.Close();
    EXPECT_FALSE(gps.IsOpen());
  }
}

TEST_F(GpsConnectorPtyTest, SentencesWrittenInPiecesAreDecoded) {
  GpsConnector gps;
  Configure(gps);
  gps.SetSentences(SentenceSelection::kBoth);
  QSignalSpy data(&gps, &GpsConnector::newGpsData);
  QSignalSpy sentences(&gps, &GpsConnector::newGpsSentence);
  gps.Open();
  ASSERT_TRUE(gps.IsOpen());
  ReadFromComponent(13);

  // Garbage of a receiver starting up, then a sentence cut at odd places.
  Write(std::string("\xff\x00garbage\r\n", 11));
  ASSERT_TRUE(WaitFor([&] { return data.count() >= 1; }));
  Write(kGga.substr(0, 10));
  ASSERT_TRUE(WaitFor([&] { return data.count() >= 2; }));
  EXPECT_EQ(gps.utc_time(), "000000") << "nothing decoded before the CR";
  Write(kGga.substr(10, 30));
  ASSERT_TRUE(WaitFor([&] { return data.count() >= 3; }));
  Write(kGga.substr(40) + kRmc);
  ASSERT_TRUE(WaitFor([&] { return gps.speed_kmh() == "42"; }));

  const char sep = common::testing::expected_decimal_separator;
  EXPECT_EQ(gps.utc_time(), "123520");
  EXPECT_EQ(gps.latitude(), std::string("48") + sep + "11730");
  EXPECT_EQ(gps.latitude_hemisphere(), "N");
  EXPECT_EQ(gps.longitude(), std::string("11") + sep + "51667");
  EXPECT_EQ(gps.longitude_hemisphere(), "E");
  EXPECT_TRUE(gps.fix_valid());
  EXPECT_EQ(gps.satellites(), 8);
  EXPECT_EQ(sentences.count(), 0) << "no sentence events in decoded mode";
}

TEST_F(GpsConnectorPtyTest, RawModeForwardsEverySentenceUnchanged) {
  GpsConnector gps;
  Configure(gps);
  gps.SetRawMode(true);
  QSignalSpy data(&gps, &GpsConnector::newGpsData);
  QSignalSpy sentences(&gps, &GpsConnector::newGpsSentence);
  gps.Open();
  ASSERT_TRUE(gps.IsOpen());
  const std::string other = "$PGRMZ,125,f,3*1D\r\n";
  Write(kGga + other + "$GPRMC,bad*00\r\n");
  ASSERT_TRUE(WaitFor([&] { return sentences.count() >= 3; }));
  EXPECT_EQ(sentences.at(0).at(0).toByteArray().toStdString(), kGga.substr(0, kGga.size() - 1));
  EXPECT_EQ(sentences.at(1).at(0).toByteArray().toStdString(), other.substr(0, other.size() - 1));
  EXPECT_EQ(sentences.at(2).at(0).toByteArray(), "$GPRMC,bad*00\r");
  EXPECT_EQ(data.count(), 0);
  EXPECT_EQ(gps.utc_time(), "000000");
}

TEST_F(GpsConnectorPtyTest, OneTickReadsAtMostTheReadBufferSize) {
  GpsConnector gps(common::SystemDecimalSeparator(), LocalNowDays, 100);  // becomes 128
  Configure(gps);
  QSignalSpy data(&gps, &GpsConnector::newGpsData);
  gps.Open();
  ASSERT_TRUE(gps.IsOpen());
  // 12 sentences of 70 bytes in one write: at 128 bytes a tick, at least 7
  // reads, each followed by its own data event.
  std::string burst;
  for (int i = 0; i < 11; ++i) burst += kGga;
  const std::string last = "$GPGGA,123599,4807.038,N,01131.000,E,1,07,0.9,545.4,M,46.9,M,,*40\r\n";
  burst += last;
  Write(burst);
  ASSERT_TRUE(WaitFor([&] { return gps.utc_time() == "123599"; }));
  EXPECT_GE(data.count(), static_cast<int>((burst.size() + 127) / 128));
  EXPECT_EQ(gps.satellites(), 7);
}

TEST_F(GpsConnectorPtyTest, SettingsWhileOpen) {
  GpsConnector gps;
  Configure(gps);
  gps.Open();
  ASSERT_TRUE(gps.IsOpen());
  gps.SetPortName("/dev/ttyUSB0");
  EXPECT_EQ(gps.port_name().toStdString(), slave_path_) << "ignored while open";

  gps.SetBaudRate(BaudRate::k9600);  // applied at once
  EXPECT_EQ(LineSpeed(), B9600);

  gps.SetPollingDelay(20);  // restarts the timer; polling goes on
  EXPECT_EQ(gps.polling_delay_ms(), 20);
  Write(kGga);
  EXPECT_TRUE(WaitFor([&] { return gps.satellites() == 8; }));

  // A second component cannot take the same device.
  GpsConnector second;
  Configure(second);
  second.Open();
  EXPECT_FALSE(second.IsOpen());
}

TEST_F(GpsConnectorPtyTest, ReopeningForgetsAPartialSentence) {
  GpsConnector gps;
  Configure(gps);
  QSignalSpy data(&gps, &GpsConnector::newGpsData);
  gps.Open();
  ASSERT_TRUE(gps.IsOpen());
  Write("$GPGGA,111111,4807.038,N,0");
  ASSERT_TRUE(WaitFor([&] { return data.count() >= 1; }));
  gps.Close();
  gps.Open();
  ASSERT_TRUE(gps.IsOpen());
  // Glued to the kept start this would be a whole sentence without checksum.
  Write("1131.000,E,1,05\r\n");
  ASSERT_TRUE(WaitFor([&] { return data.count() >= 2; }));
  EXPECT_EQ(gps.utc_time(), "000000");
  EXPECT_EQ(gps.satellites(), 0);
}

TEST_F(GpsConnectorPtyTest, UnplugWhileOpenClosesQuietly) {
  GpsConnector gps;
  Configure(gps);
  QSignalSpy data(&gps, &GpsConnector::newGpsData);
  QSignalSpy sentences(&gps, &GpsConnector::newGpsSentence);
  gps.Open();
  ASSERT_TRUE(gps.IsOpen());
  Write(kGga);
  ASSERT_TRUE(WaitFor([&] { return gps.satellites() == 8; }));
  const int data_before = static_cast<int>(data.count());

  Unplug();
  ASSERT_TRUE(WaitFor([&] { return !gps.IsOpen(); }));
  QTest::qWait(50);  // further ticks would show up as events or a reopen
  EXPECT_FALSE(gps.IsOpen());
  EXPECT_EQ(data.count(), data_before);
  EXPECT_EQ(sentences.count(), 0);
  EXPECT_EQ(gps.latitude().empty(), false) << "the last values stay for the owner";
  gps.Close();  // the owner's own close is still safe
  gps.Open();   // and reopening a vanished device fails quietly
  EXPECT_FALSE(gps.IsOpen());
}

TEST_F(GpsConnectorPtyTest, HostileBytesLeaveItOpenAndReady) {
  GpsConnector gps;
  Configure(gps);
  gps.SetSentences(SentenceSelection::kBoth);
  QSignalSpy data(&gps, &GpsConnector::newGpsData);
  gps.Open();
  ASSERT_TRUE(gps.IsOpen());
  std::mt19937 random(7);
  std::string hostile;
  for (int round = 0; round < 40; ++round) {
    switch (random() % 4) {
      case 0: hostile.append(random() % 6000, '\0'); break;
      case 1: hostile.append(random() % 6000, 'N'); break;
      case 2: hostile.append(random() % 3000, '$'); break;
      default:
        for (int i = random() % 2000; i > 0; --i) hostile.push_back(static_cast<char>(random()));
    }
  }
  Write(hostile);
  Write("\r\n" + kRmc);
  ASSERT_TRUE(WaitFor([&] { return gps.speed_kmh() == "42"; }));
  EXPECT_TRUE(gps.IsOpen());
  EXPECT_EQ(gps.utc_time(), "123520");
  EXPECT_GT(data.count(), 0);
}

struct CaptureCase {
  const char* file;
  std::string p_time, lat, h_lat, lon, h_lon;
  std::string speed;
  int32_t num_sats;
  int sentences;
};

TEST_F(GpsConnectorPtyTest, CapturesOfRealReceiversReplayed) {
  // With SentenceSelection::kBoth the last GGA or RMC of each capture sets the values; the
  // degrees are worked out by hand from its fields (see the core replay).
  const CaptureCase cases[] = {
      {"garmin38.log", "142224", "33|80752", "N", "118|35238", "W", "0", 5, 63},
      {"gps-360.log", "021625.949", "50|48969", "N", "104|68398", "W", "0", 4, 61},
      {"mtk-3329.log", "102131.000", "51|48437", "N", "6|53817", "E", "0", 4, 28},
  };
  const char sep = common::testing::expected_decimal_separator;
  auto localise = [sep](std::string text) {
    text[text.find('|')] = sep;
    return text;
  };
  for (const CaptureCase& c : cases) {
    SCOPED_TRACE(c.file);
    for (bool raw : {false, true}) {
      SCOPED_TRACE(raw ? "raw" : "decoded");
      GpsConnector gps;
      Configure(gps);
      gps.SetSentences(SentenceSelection::kBoth);
      gps.SetRawMode(raw);
      QSignalSpy sentences(&gps, &GpsConnector::newGpsSentence);
      gps.Open();
      ASSERT_TRUE(gps.IsOpen());
      ReadFromComponent(13);
      const std::string stream = testing::ReceiverStream(c.file);
      for (size_t at = 0; at < stream.size(); at += 37) {
        Write(stream.substr(at, 37));
        if (at % 370 == 0) QTest::qWait(1);
      }
      if (raw) {
        ASSERT_TRUE(WaitFor([&] { return sentences.count() >= c.sentences; }));
        QTest::qWait(20);
        EXPECT_EQ(sentences.count(), c.sentences);
        EXPECT_EQ(gps.utc_time(), "000000");
        continue;
      }
      ASSERT_TRUE(WaitFor([&] { return gps.utc_time() == c.p_time; })) << gps.utc_time();
      EXPECT_EQ(gps.latitude(), localise(c.lat));
      EXPECT_EQ(gps.latitude_hemisphere(), c.h_lat);
      EXPECT_EQ(gps.longitude(), localise(c.lon));
      EXPECT_EQ(gps.longitude_hemisphere(), c.h_lon);
      EXPECT_TRUE(gps.fix_valid());
      EXPECT_EQ(gps.speed_kmh(), c.speed);
      EXPECT_EQ(gps.satellites(), c.num_sats);
    }
  }
}

}  // namespace
}  // namespace relay
