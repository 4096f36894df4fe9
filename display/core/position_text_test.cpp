#include "display/core/position_text.h"

#include <gtest/gtest.h>

namespace display {
namespace {

// "\xB0" is the degree sign; literals are split after it so that the digits
// that follow are not read as part of the escape.
struct FormatCase {
  const char* field;
  char separator;
  const char* deg_min_sec;
  const char* decimal_degrees;
};

TEST(PositionTextTest, WritesBothFormats) {
  const FormatCase cases[] = {
      {"E8.12345", '.', "E 08\xB0" "07'24\"", "E  8.12345\xB0"},
      {"N50.12345", '.', "N 50\xB0" "07'24\"", "N 50.12345\xB0"},
      {"E8.12345", ',', "E 08\xB0" "07'24\"", "E  8,12345\xB0"},
      {"N50.12345", ',', "N 50\xB0" "07'24\"", "N 50,12345\xB0"},
      // The relay's simulation line, and a relay under a comma locale.
      {"E8,12345", '.', "E 08\xB0" "07'24\"", "E  8.12345\xB0"},
      {"N50,12345", ',', "N 50\xB0" "07'24\"", "N 50,12345\xB0"},
      {"W179.99999", '.', "W 179\xB0" "59'59\"", "W 179.99999\xB0"},
      {"S10", '.', "S 10\xB0" "00'00\"", "S 10.00000\xB0"},
      {"N9.99999", '.', "N 09\xB0" "59'59\"", "N  9.99999\xB0"},
      {"N0.5", '.', "N 00\xB0" "30'00\"", "N  0.50000\xB0"},
      // 8.1 is stored as 8.0999...; its seconds must not come out as 59.
      {"E8.1", '.', "E 08\xB0" "06'00\"", "E  8.10000\xB0"},
      {"E13.40500", '.', "E 13\xB0" "24'18\"", "E 13.40500\xB0"},
      {"E008.5", '.', "E 08\xB0" "30'00\"", "E  8.50000\xB0"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " with '" + c.separator + "'");
    EXPECT_EQ(DegMinSecText(c.field, c.separator), c.deg_min_sec);
    EXPECT_EQ(DecimalDegreesText(c.field, c.separator), c.decimal_degrees);
  }
}

// What is not a number after the hemisphere counts as 0 degrees; the first
// character is the hemisphere whatever it is.
TEST(PositionTextTest, UnreadableNumbersCountAsZero) {
  const FormatCase cases[] = {
      {"E", '.', "E 00\xB0" "00'00\"", "E  0.00000\xB0"},
      {"Ex", '.', "E 00\xB0" "00'00\"", "E  0.00000\xB0"},
      {"E8.1.2", '.', "E 00\xB0" "00'00\"", "E  0.00000\xB0"},
      {"E8.1,2", '.', "E 00\xB0" "00'00\"", "E  0.00000\xB0"},
      {"E 8.1", '.', "E 00\xB0" "00'00\"", "E  0.00000\xB0"},
      {"Einf", '.', "E 00\xB0" "00'00\"", "E  0.00000\xB0"},
      {"E1e999", '.', "E 00\xB0" "00'00\"", "E  0.00000\xB0"},
      {"", '.', " 00\xB0" "00'00\"", "  0.00000\xB0"},
      {"12", '.', "1 02\xB0" "00'00\"", "1  2.00000\xB0"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(DegMinSecText(c.field, c.separator), c.deg_min_sec);
    EXPECT_EQ(DecimalDegreesText(c.field, c.separator), c.decimal_degrees);
  }
}

// Numbers no receiver sends still give a text, with no overflow on the way.
TEST(PositionTextTest, OutlandishNumbersStillGiveAText) {
  EXPECT_EQ(DegMinSecText("E-8.5", '.'), "E -08\xB0" "-30'00\"");
  EXPECT_EQ(DecimalDegreesText("E-8.5", '.'), "E  -8.50000\xB0");
  const std::string huge = DegMinSecText("E1e300", '.');
  EXPECT_EQ(huge.substr(0, 6), "E 1000");
  EXPECT_EQ(huge.size(), 2 + 301 + 7u);
  EXPECT_EQ(DecimalDegreesText("N4e9", '.'), "N 4000000000.00000\xB0");
}

}  // namespace
}  // namespace display
