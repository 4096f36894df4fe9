// GpsConnector without a device: initial values, the write rules of its
// settings while closed, failed opens, and events for fed-in bytes.

#include "relay/io/gps_connector.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <string>

#include "common/core/testing/temp_folder.h"
#include "common/qt/testing/pinned_locale.h"

namespace relay {
namespace {

// A valid sentence that the tests below cut, join or alter. Its checksum is 47, so the same text
// ending in 48 counts as damaged.
const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

TEST(GpsConnectorTest, StartsWithItsInitialValues) {
  GpsConnector gps('.', [] { return 45000.5; });
  EXPECT_FALSE(gps.IsOpen());
  EXPECT_EQ(gps.port_name(), "/dev/ttyS0");
  EXPECT_EQ(gps.baud_rate(), BaudRate::k4800);
  EXPECT_EQ(gps.read_buffer_size(), 2048u);
  EXPECT_EQ(gps.polling_delay_ms(), 100);
  EXPECT_FALSE(gps.raw_mode());
  EXPECT_EQ(gps.sentences(), SentenceSelection::kGga);
  EXPECT_EQ(gps.utc_time(), "000000");
  EXPECT_EQ(gps.latitude(), "");
  EXPECT_EQ(gps.latitude_hemisphere(), "");
  EXPECT_EQ(gps.longitude(), "");
  EXPECT_EQ(gps.longitude_hemisphere(), "");
  EXPECT_FALSE(gps.fix_valid());
  EXPECT_EQ(gps.speed_kmh(), "-1");
  EXPECT_EQ(gps.satellites(), 0);
  // Before the first fix the value lies three days behind the clock: 45000.5 gives 44997.5.
  EXPECT_DOUBLE_EQ(gps.last_fix_time(), 45000.5 - 3.0);
}

TEST(GpsConnectorTest, ClampsBufferSizeAndPollingDelay) {
  const struct {
    uint32_t given, stored;
  } sizes[] = {{100, 128}, {10000, 8192}, {4096, 4096}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.given);
    const GpsConnector gps('.', [] { return 45000.5; }, c.given);
    EXPECT_EQ(gps.read_buffer_size(), c.stored);
  }
  GpsConnector gps;
  // The first pass changes the initial 100 to 5. The later ones clamp to the 5 already held and
  // take the setter's early return.
  for (uint16_t delay : {0, 1, 4}) {
    SCOPED_TRACE(delay);
    gps.SetPollingDelay(delay);
    EXPECT_EQ(gps.polling_delay_ms(), 5);
  }
  gps.SetPollingDelay(250);
  EXPECT_EQ(gps.polling_delay_ms(), 250);
}

TEST(GpsConnectorTest, DevicesThatCannotBeOpenedLeaveItClosed) {
  common::testing::TempFolder folder;
  common::testing::WriteBytes(folder.File("plain-file"), "not a terminal");
  const std::string paths[] = {"/nonexistent/ttyUSB9", folder.File("plain-file"),
                               folder.path().string(), ""};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // A new connector for each path, so no state of one failed opening reaches the next.
    GpsConnector gps;
    gps.SetPortName(QString::fromStdString(path));
    gps.Open();
    EXPECT_FALSE(gps.IsOpen());
    EXPECT_FALSE(gps.ApplyLineSettings().ok());
    EXPECT_EQ(gps.SendInitCommand(), 0u);
    gps.Close();  // safe when closed
    EXPECT_FALSE(gps.IsOpen());
  }
}

TEST(GpsConnectorTest, EmitsDataEventsInDecodedModeAndSentencesInRawMode) {
  GpsConnector gps('.', [] { return 45000.0; });
  QSignalSpy data(&gps, &GpsConnector::newGpsData);
  QSignalSpy sentences(&gps, &GpsConnector::newGpsSentence);

  // Ends inside the latitude, after "4807.0". This feed completes no sentence yet still emits
  // newGpsData, and the second feed completes two but emits it once: the signal counts reads, not
  // sentences, hence two in all.
  gps.ProcessInput(kGga.substr(0, 20));
  gps.ProcessInput(kGga.substr(20) + "$GLGSV,1,1,00*00\r\n");
  ASSERT_EQ(data.count(), 2);
  EXPECT_EQ(sentences.count(), 0);
  // 4807.038 means 48 degrees and 7.038 minutes, and 7.038 / 60 = 0.11730. The value also shows
  // that the two halves were joined.
  EXPECT_EQ(gps.latitude(), "48.11730");

  gps.SetRawMode(true);
  gps.ProcessInput("$GLGSV,1,1,00\r\n" + kGga);
  EXPECT_EQ(data.count(), 2);
  ASSERT_EQ(sentences.count(), 2);
  // A forwarded sentence keeps its CR but not the LF after it, which is why the next check drops
  // the last byte of kGga.
  EXPECT_EQ(sentences.at(0).at(0).toByteArray(), QByteArray("$GLGSV,1,1,00\r"));
  EXPECT_EQ(sentences.at(1).at(0).toByteArray(),
            QByteArray::fromStdString(kGga.substr(0, kGga.size() - 1)));
}

TEST(GpsConnectorTest, DamagedSentencesAreDroppedEverywhereAndCounted) {
  for (bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw mode" : "decoded mode");
    GpsConnector gps('.', [] { return 45000.5; });
    gps.SetRawMode(raw);
    QSignalSpy forwarded(&gps, &GpsConnector::newGpsSentence);
    QSignalSpy read(&gps, &GpsConnector::sentenceRead);
    // The explicit length 12 carries the text past its zero byte, where a plain literal would end.
    // The second sentence holds an escape character, so both fall outside printable ASCII.
    gps.ProcessInput(std::string("$GLGSV,\0,1\r\n", 12) + "$GPGGA,1\x1b[2J\r\n");
    EXPECT_EQ(forwarded.count(), 0);
    EXPECT_EQ(read.count(), 0) << "the JSON port's listeners never see them either";
    // A checksum mismatch and a bad hemisphere count only where they are
    // decoded.
    gps.ProcessInput("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r\n"
                     "$GPGGA,123519,4807.038,120002,01131.000,E,1,08\r\n");
    // Two sentences fail on their bytes in either mode; decoding rejects two more. Although
    // ProcessInput feeds both framers, only the drops of framer_ are added up, so no sentence
    // counts twice.
    EXPECT_EQ(gps.dropped_sentences(), raw ? 2u : 4u);
    EXPECT_EQ(gps.latitude(), "");
  }
}

TEST(GpsConnectorTest, DecimalSeparatorComesFromTheLocale) {
  // Runs twice: under C.UTF-8 and, prefixed "de_DE.", under de_DE.UTF-8
  // with the application object alive, where the C library's own number
  // routines would stop reading "4807.038" at the point.
  const char expected = common::testing::expected_decimal_separator;
  // Stops the test here when the locale is not in force, since the checks below would then prove
  // nothing about it.
  ASSERT_EQ(common::testing::CLibraryDecimalPoint(), expected) << "is the locale installed?";
  GpsConnector gps;
  EXPECT_EQ(gps.decimal_separator(), expected);
  // The initial selection is GGA alone, under which the RMC sentence would not supply the speed.
  gps.SetSentences(SentenceSelection::kBoth);
  gps.ProcessInput(kGga + "$GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W\r\n");
  EXPECT_EQ(gps.latitude(), std::string("48") + expected + "11730");
  // 01131.000 means 11 degrees and 31 minutes, and 31 / 60 = 0.51667 when rounded to five places.
  EXPECT_EQ(gps.longitude(), std::string("11") + expected + "51667");
  // 22.4 knots times 1.852 is 41.48 km/h; the expected text is the next whole number up.
  EXPECT_EQ(gps.speed_kmh(), "42");
  // The count comes from the GGA sentence. RMC carries none, and reading it afterwards must leave
  // the 8 in place.
  EXPECT_EQ(gps.satellites(), 8);
}

}  // namespace
}  // namespace relay
