/*
 * Checks the sentence functions with tables of literal inputs and expected results. The two
 * conversions share a row type and a checking loop because their signatures are the same; talker,
 * type and checksum have tables of their own. The rows concentrate on edges: short sentences,
 * unreadable numbers, both decimal separators and incomplete checksums.
 */
#include "relay/core/nmea_sentence.h"

#include <gtest/gtest.h>

namespace relay {
namespace {

struct ConversionCase {
  const char* name;
  const char* text;
  char separator;
  const char* expected;  // nullptr: the conversion fails
};

// Takes the conversion as a function pointer and runs it over the rows from `begin` up to, not
// including, `end`.
void CheckConversions(const ConversionCase* begin, const ConversionCase* end,
                      std::optional<std::string> (*convert)(std::string_view, char)) {
  for (const ConversionCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    std::optional<std::string> result = convert(c->text, c->separator);
    if (c->expected == nullptr) {
      // The streamed value is evaluated only when the expectation fails, and then the optional
      // does hold a text.
      EXPECT_FALSE(result.has_value()) << *result;
    } else {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(*result, c->expected);
    }
  }
}

// "01131.000" is 11 degrees 31 minutes: 11 + 0.31 * 5/3 = 11.51667.
TEST(NmeaSentenceTest, NmeaToDegreesTurnsMinutesIntoDegrees) {
  const ConversionCase cases[] = {
      {"latitude", "4807.038", '.', "48.11730"},
      {"longitude with leading zero", "01131.000", '.', "11.51667"},
      {"comma locale", "4807.038", ',', "48,11730"},
      {"western longitude", "11821.143", '.', "118.35238"},
      {"whole degrees", "5000", '.', "50.00000"},
      {"zero", "0000.0000", '.', "0.00000"},
      {"not a number reads as 0", "abc", '.', "0.00000"},
      {"two points read as 0", "48.07.038", '.', "0.00000"},
      {"trailing garbage reads as 0", "4807.038*47\r", '.', "0.00000"},
      // The first "." becomes the locale's point, so a text written with
      // the locale's own comma is read under that locale only.
      {"comma text under comma locale", "4807,038", ',', "48,11730"},
      {"comma text under point locale", "4807,038", '.', "0.00000"},
      {"negative", "-4807.038", '.', "-48.11730"},
      {"empty fails", "", '.', nullptr},
  };
  CheckConversions(std::begin(cases), std::end(cases), NmeaToDegrees);
}

// 1000 knots gives 1853.25 and so "1853", where a factor of 1.852 would give "1852".
TEST(NmeaSentenceTest, KnotsToKmhRoundsToWholeKilometres) {
  const ConversionCase cases[] = {
      {"example", "022.4", '.', "42"},
      {"comma locale", "022.4", ',', "42"},
      {"uses 1.85325, not 1.852", "100", '.', "185"},
      {"rounds up", "0.3", '.', "1"},  // 0.556
      {"rounds down", "0.2", '.', "0"},  // 0.371
      {"large", "1000.0", '.', "1853"},
      {"not a number reads as 0", "x", '.', "0"},
      {"empty fails", "", '.', nullptr},
  };
  CheckConversions(std::begin(cases), std::end(cases), KnotsToKmh);
}

// Positions are fixed whatever the talker is: "$PGRME" splits into "PG" and "RME". In "$GP\r" the
// CR itself lands in the type, and "$gpgga" shows that the talker is compared case-sensitively.
TEST(NmeaSentenceTest, TalkerAndType) {
  const struct {
    const char* sentence;
    bool gps;
    const char* type;
  } cases[] = {
      {"$GPGGA,1\r", true, "GGA"}, {"$GNRMC,1\r", true, "RMC"},  {"$GLGSV,1\r", false, "GSV"},
      {"$PGRME,1\r", false, "RME"}, {"$GP\r", true, "\r"},       {"$G\r", false, ""},
      {"$\r", false, ""},           {"$gpgga,1\r", false, "gga"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(IsGpsTalker(c.sentence), c.gps);
    EXPECT_EQ(SentenceType(c.sentence), c.type);
  }
}

// Changing 4807.038 to 4807.033 flips the bits 0x0B, so the sum becomes 4C instead of 47. In
// "$GPGGA,1*4\r" the fourth byte from the end is "1", not "*", so the sentence counts as having no
// checksum.
TEST(NmeaSentenceTest, ChecksumMismatchOnlyWhenAChecksumIsPresent) {
  const struct {
    const char* name;
    const char* sentence;
    bool mismatch;
  } cases[] = {
      {"correct", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r", false},
      {"correct lower-case hex", "$GPGLL,3348.452,N,11821.142,W,142214,A*3b\r", false},
      {"one digit changed", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*46\r",
       true},
      {"field damaged", "$GPGGA,123519,4807.033,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r",
       true},
      {"no checksum", "$GPGGA,123519,4807.038,N,01131.000,E,1,08\r", false},
      {"star without digits", "$GPGGA,1*\r", false},
      {"one digit only", "$GPGGA,1*4\r", false},
      {"not hex", "$GPGGA,1*4G\r", false},
      {"empty body", "$*00\r", false},
      {"empty body, wrong sum", "$*01\r", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasChecksumMismatch(c.sentence), c.mismatch);
  }
}

}  // namespace
}  // namespace relay
