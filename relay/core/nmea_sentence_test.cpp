/*
 * Checks the functions that take one NMEA sentence apart, and the two unit conversions, against
 * tables of input and expected result. The conversions share a signature, so one helper runs both
 * of their tables; the other tests loop over their own. Many inputs end in CR, as the framer
 * delivers them, because checksum detection counts back from that CR. No row depends on another,
 * so rows can be added or moved freely.
 */
#include "relay/core/nmea_sentence.h"

#include <gtest/gtest.h>

#include <string>

namespace relay {
namespace {

struct ConversionCase {
  const char* name;
  const char* text;
  char separator;
  const char* expected;  // nullptr: the conversion fails
};

// The function pointer lets one loop serve NmeaToDegrees and KnotsToKmh; the range is half-open,
// so `end` itself is never read.
void CheckConversions(const ConversionCase* begin, const ConversionCase* end,
                      std::optional<std::string> (*convert)(std::string_view, char)) {
  for (const ConversionCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    std::optional<std::string> result = convert(c->text, c->separator);
    if (c->expected == nullptr) {
      // The streamed part is evaluated only when the check fails, which is when a value exists, so
      // dereferencing the optional is valid there.
      EXPECT_FALSE(result.has_value()) << *result;
    } else {
      // An ASSERT, since the next line dereferences the result. It returns from this helper only,
      // so a failure here skips the remaining rows of the table.
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(*result, c->expected);
    }
  }
}

TEST(NmeaSentenceTest, NmeaToDegreesTurnsMinutesIntoDegrees) {
  // "4807.038" divided by 100 is 48.07038; the whole part 48 stays, and 0.07038 times 5/3 gives
  // 0.1173, so 48.11730. For "-4807.038" the truncation goes toward zero, leaving -48 and
  // -0.07038, so the result is the mirror image; rounding down to -49 would break that.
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

TEST(NmeaSentenceTest, KnotsToKmhRoundsToWholeKilometres) {
  // "022.4" gives 22.4 * 1.85325 = 41.51, so "42". "1000.0" gives 1853.25, so "1853", where a
  // factor of 1.852 would give 1852. No decimals are written, so the separator affects only how
  // the input is read and "42" is the same under a comma.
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

TEST(NmeaSentenceTest, TalkerAndType) {
  // Both functions work by position and do not check what they find. "$GP\r" is four bytes long,
  // so its type is the CR itself, while "$G\r" is too short to have one. "$PGRME" is split as "PG"
  // and "RME", and "gp" fails because the comparison is case-sensitive.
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

// The "*" must stand exactly four bytes from the end, before two hex digits and the CR. A damaged
// or shortened tail therefore counts as no checksum, and the result is false rather than a
// mismatch.
TEST(NmeaSentenceTest, ChecksumMismatchOnlyWhenAChecksumIsPresent) {
  // In the damaged field an "8" became a "3", which flips the XOR by 0x0B from 0x47 to 0x4C, so
  // "*47" no longer fits. An empty body has the XOR 0, which is why "$*00" matches and "$*01" does
  // not.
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

TEST(NmeaSentenceTest, PrintableSentences) {
  using namespace std::string_literals;
  // The space and "~" are the two ends of the allowed range, 0x20 and 0x7E.
  const std::string printable[] = {"$GPGGA,1*00\r", "$ ~\r", "$GPGGA,1", "$\r"};
  // Only one closing CR is taken off before the check, so the inner CR in "$GPGGA,\r1\r" is
  // rejected as a control byte. 0x7F is the first value above the range. The s suffix matters:
  // without it the text would end at the NUL as "$GP", which is printable.
  const std::string not_printable[] = {
      "$GPGGA,\x1b]0;PWNED\x07\x1b[2J12\r", "$GP\0GGA\r"s, "$GPGGA,12\n3456\r",
      "$GPGGA,\r1\r", "$GPGGA,\x7f\r", "$GPGGA,\xe9\r", "$GPGGA,\t\r"};
  for (const std::string& sentence : printable) EXPECT_TRUE(IsPrintableSentence(sentence)) << sentence;
  for (const std::string& sentence : not_printable) {
    EXPECT_FALSE(IsPrintableSentence(sentence)) << sentence;
  }
}

TEST(NmeaSentenceTest, FieldsOfTheFormsNmeaGives) {
  // "9000.000" passes because at exactly 90 degrees the minutes and all decimals are zero.
  // Checking stops at the last field in the table of forms, so RMC's extra "A" in field 12 is not
  // looked at. The checksum is cut off first, so "W*6A" is tested as "W".
  const char* well_formed[] = {
      "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r",
      "$GPGGA,235959,,,,,0,03,,,M,,M,,*00\r",                     // no fix: empty
      "$GPGGA,1,4807.038,N,01131.000,E,,05,\r",                   // short, no checksum
      "$GPGGA,1,4807.038,S,01131.000,W,1,08,0.9,-12.5,M,-46.9,M,,\r",  // below the geoid
      "$GPGGA,1,9000.000,N,18000.0000,W,1,08\r",                   // the pole, the date line
      "$GPGGA,1,0000.000,N,00000.000,E,1,8\r",
      "$GPGGA,1,4807.,N,.5,E,1,8\r",                               // a point at either end
      "$GPGGA,1,4859.9999999999,N,01131,E,1,8\r",                  // 16 characters
      "$GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r",
      "$GPRMC,120000,V,,,,,,,230394,,\r",
      "$GPRMC,1,V,4807.038,S,01131.000,W,0.0,,,,\r",
      "$GPRMC,1,A,4807.038,N,01131.000,E,1.0,2.0,230394,3.1,E,A*00\r",  // mode field
      "$GPGSV,3,1,10,32,86,204,,24,84,113,,11,-73,162,x,*00\r",   // other types unchecked
      "$GPGGA\r",
  };
  // Each row has a single bad field among acceptable ones, so a row that passes points to the one
  // rule that failed. "9000.001" is refused for its last digit and "18030.000" for its 30 minutes,
  // although their degrees are exactly at the limit. "--5" loses one sign and the second is not a
  // digit.
  const struct {
    const char* name;
    // A std::string because one row is built at run time. Its 200 digits are refused by the length
    // limit before the angle is computed, which keeps the sum within a long long.
    std::string sentence;
  } malformed[] = {
      {"latitude hemisphere of digits", "$GPGGA,1,4807.038,120002,01131.000,E,1,08\r"},
      {"longitude hemisphere N", "$GPGGA,1,4807.038,N,01131.000,N,1,08\r"},
      {"hemisphere in lower case", "$GPRMC,1,A,4807.038,n,01131.000,E,0.0\r"},
      {"hemisphere of two letters", "$GPGGA,1,4807.038,NN,01131.000,E,1,08\r"},
      {"200-digit latitude", "$GPGGA,1," + std::string(200, '4') + ",N,01131.000,E,1,08\r"},
      {"17 characters", "$GPGGA,1,4807.038000000000,N,01131.000,E,1,08\r"},
      {"latitude minutes of 60", "$GPGGA,1,4860.000,N,01131.000,E,1,08\r"},
      {"longitude minutes of 75", "$GPRMC,1,A,4807.038,N,01175.000,E,0.0\r"},
      {"latitude past the pole", "$GPGGA,1,9100.000,N,01131.000,E,1,08\r"},
      {"latitude a little past the pole", "$GPGGA,1,9000.001,N,01131.000,E,1,08\r"},
      {"longitude past the date line", "$GPGGA,1,4807.038,N,18030.000,E,1,08\r"},
      {"signed latitude", "$GPGGA,1,-4807.038,N,01131.000,E,1,08\r"},
      {"two points", "$GPGGA,1,4807.03.8,N,01131.000,E,1,08\r"},
      {"a point alone", "$GPGGA,1,.,N,01131.000,E,1,08\r"},
      {"letters in the latitude", "$GPGGA,1,abc,N,01131.000,E,1,08\r"},
      {"exponent", "$GPGGA,1,48e2,N,01131.000,E,1,08\r"},
      {"satellites that are no number", "$GPGGA,1,4807.038,N,01131.000,E,1,x8\r"},
      {"signed satellites", "$GPGGA,1,4807.038,N,01131.000,E,1,-5\r"},
      {"fix quality with a point", "$GPGGA,1,4807.038,N,01131.000,E,1.5,08\r"},
      {"time with letters", "$GPGGA,12h35,4807.038,N,01131.000,E,1,08\r"},
      {"signed HDOP", "$GPGGA,1,4807.038,N,01131.000,E,1,08,-0.9,545.4,M\r"},
      {"altitude with two signs", "$GPGGA,1,4807.038,N,01131.000,E,1,08,0.9,--5,M\r"},
      {"rmc status other than A or V", "$GPRMC,1,X,4807.038,N,01131.000,E,0.0\r"},
      {"signed speed", "$GPRMC,1,A,4807.038,N,01131.000,E,-3.0\r"},
      {"date with a point", "$GPRMC,1,A,4807.038,N,01131.000,E,0.0,0.0,23.394\r"},
      {"magnetic variation hemisphere", "$GPRMC,1,A,4807.038,N,01131.000,E,0.0,0.0,230394,3.1,Q\r"},
      {"another talker's gga too", "$GLGGA,1,4807.038,120002,01131.000,E,1,08\r"},
  };
  for (const char* sentence : well_formed) EXPECT_TRUE(FieldsAreWellFormed(sentence)) << sentence;
  for (const auto& c : malformed) EXPECT_FALSE(FieldsAreWellFormed(c.sentence)) << c.name;
}

}  // namespace
}  // namespace relay
