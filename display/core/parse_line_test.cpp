/*
 * Checks ParseLine from a raw line to the complete ShownTexts, mostly through tables. The tests
 * follow its branches: position lines with all their fields, position lines with fields missing or
 * empty, codes that lead to fixed texts, and bytes that make no sense as fields. Whole structs are
 * compared, so a value that lands in the wrong label fails the case even when the right label is
 * also filled.
 */
#include "display/core/parse_line.h"

#include <gtest/gtest.h>

#include <ostream>

namespace display {

// Prints the texts when a comparison fails. It stands in namespace display, next to ShownTexts and
// outside the unnamed namespace, because GoogleTest finds it by argument-dependent lookup.
void PrintTo(const ShownTexts& shown, std::ostream* os) {
  *os << "{\"" << shown.pos_e << "\", \"" << shown.pos_n << "\", \"" << shown.speed << "\", \""
      << shown.utc << "\", " << shown.num_sats << "}";
}

namespace {

// Its minutes and seconds come from the fraction .12345: times 60 is 7.407, cut to 07; times 3600
// is 444.42, cut to 444, which leaves 24 after whole minutes.
constexpr char kWorkedLine[] = "200 123456 E8.12345 N50.12345 12 7";
// Taken from the function itself, so the expected position texts follow any change to the
// placeholder's wording.
const ShownTexts kPlaceholders = PlaceholderTexts();

struct LineCase {
  const char* name;
  const char* line;
  bool decimal_degrees;
  char separator;
  ShownTexts shown;
};


TEST(ParseLineTest, PositionLinesFillEveryLabel) {
  // The point in the field and the host's separator are independent: "E8,12345" on a '.' host is
  // read as 8.12345 and written with '.'. In degrees, minutes and seconds the separator leaves no
  // trace in the text.
  const LineCase cases[] = {
      {"worked line", kWorkedLine, false, '.',
       {"E 08\xB0" "07'24\"", "N 50\xB0" "07'24\"", "12", "123456", 7}},
      {"worked line in decimal degrees", kWorkedLine, true, '.',
       {"E  8.12345\xB0", "N 50.12345\xB0", "12", "123456", 7}},
      {"worked line in decimal degrees, comma host", kWorkedLine, true, ',',
       {"E  8,12345\xB0", "N 50,12345\xB0", "12", "123456", 7}},
      {"worked line, comma host", kWorkedLine, false, ',',
       {"E 08\xB0" "07'24\"", "N 50\xB0" "07'24\"", "12", "123456", 7}},
      {"simulation line with decimal commas on a point host",
       "290 101112 E8,12345 N50,12345 0 9", true, '.',
       {"E  8.12345\xB0", "N 50.12345\xB0", "0", "101112", 9}},
      {"205 is a position line", "205 000001 W1.5 S2.25 -1 2", false, '.',
       {"W 01\xB0" "30'00\"", "S 02\xB0" "15'00\"", "-1", "000001", 2}},
      {"210 with a time fraction", "210 123456.789 E8.12345 N50.12345 3 1", false, '.',
       {"E 08\xB0" "07'24\"", "N 50\xB0" "07'24\"", "3", "123456.789", 1}},
      {"12 satellites", "200 123456 E8.12345 N50.12345 12 12", false, '.',
       {"E 08\xB0" "07'24\"", "N 50\xB0" "07'24\"", "12", "123456", 12}},
      {"0 satellites", "200 123456 E8.12345 N50.12345 12 0", false, '.',
       {"E 08\xB0" "07'24\"", "N 50\xB0" "07'24\"", "12", "123456", 0}},
      {"satellites not a number", "200 123456 E8.12345 N50.12345 12 x", false, '.',
       {"E 08\xB0" "07'24\"", "N 50\xB0" "07'24\"", "12", "123456", 0}},
      {"runs of blanks count as one", "200  123456   E8.12345 N50.12345  12 7  ", false, '.',
       {"E 08\xB0" "07'24\"", "N 50\xB0" "07'24\"", "12", "123456", 7}},
      {"fields after the sixth are ignored", "200 123456 E8.12345 N50.12345 12 7 8 9 10", false,
       '.', {"E 08\xB0" "07'24\"", "N 50\xB0" "07'24\"", "12", "123456", 7}},
      {"code followed by text is still the code", "200x 123456 E8.1 N50.5 1 3", false, '.',
       {"E 08\xB0" "06'00\"", "N 50\xB0" "30'00\"", "1", "123456", 3}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseLine(c.line, c.decimal_degrees, c.separator), c.shown);
  }
}

// Lines cut short, or with empty position fields, never fail: what is there
// is shown, the rest keeps its placeholder.
TEST(ParseLineTest, ShortPositionLinesKeepPlaceholdersForWhatIsMissing) {
  // Longitude and latitude have the same placeholder, so one string serves for both.
  const std::string p = kPlaceholders.pos_e;
  // The relay layout rows depend on the split at every blank. "200 123456   12 7" gives 200,
  // 123456, two empty fields, 12 and 7, which is six, so 12 stays the speed; with blanks merged it
  // would become the longitude. A bare "E" is not an empty field, so it replaces the placeholder
  // and reads as 0 degrees.
  const LineCase cases[] = {
      {"code only", "200", false, '.', kPlaceholders},
      {"code and blank", "200 ", false, '.', kPlaceholders},
      {"time only", "200 123456", false, '.', {p, p, "0", "123456", 0}},
      {"no latitude", "200 123456 E8.12345", false, '.',
       {"E 08\xB0" "07'24\"", p, "0", "123456", 0}},
      {"no speed", "200 123456 E8.12345 N50.12345", true, '.',
       {"E  8.12345\xB0", "N 50.12345\xB0", "0", "123456", 0}},
      {"no satellites", "200 123456 E8.12345 N50.12345 -1", true, '.',
       {"E  8.12345\xB0", "N 50.12345\xB0", "-1", "123456", 0}},
      {"relay layout with both positions empty", "200 123456   12 7", false, '.',
       {p, p, "12", "123456", 7}},
      {"relay layout with the longitude empty", "210 123456  N50.12345 -1 2", false, '.',
       {p, "N 50\xB0" "07'24\"", "-1", "123456", 2}},
      {"relay layout with the time empty", "200  E11.51667 N48.11730 -1 8", true, '.',
       {"E 11.51667\xB0", "N 48.11730\xB0", "-1", "000000", 8}},
      {"hemisphere letters only", "200 123456 E N 5 4", false, '.',
       {"E 00\xB0" "00'00\"", "N 00\xB0" "00'00\"", "5", "123456", 4}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseLine(c.line, c.decimal_degrees, c.separator), c.shown);
  }
}

TEST(ParseLineTest, OtherCodesShowTheirFixedTexts) {
  const ShownTexts stale{"Timeout", "", "", "", 0};
  const ShownTexts no_fix{"No data", "", "", "", 0};
  struct CodeCase {
    const char* line;
    ShownTexts shown;
  };
  // Only the first three characters count: "2500" is read as 250 and "-200" as -20. The codes 199,
  // 211, 289 and 291 lie just outside the position codes 200 to 210 and 290, so their well-formed
  // positions must not be shown. Code 250 ignores the position that follows it.
  const CodeCase cases[] = {
      {"250 123456 E8.12345 N50.12345 12 7", stale},
      {"501 000000   -1 0", no_fix},
      {"2500", stale},  // the first three characters are the code
      {"5011 x", no_fix},
      {"101 Fixrelay 0.72 ready.", kPlaceholders},
      {"101 Format is: Status GPStime LON LAT Speed Sats", kPlaceholders},
      {"150 Maximum number of connections reached. Goodbye.", kPlaceholders},
      {"199 Fixrelay 0.72 closing. Good bye.", kPlaceholders},
      {"", kPlaceholders},
      {" 200 123456 E8.12345 N50.12345 12 7", kPlaceholders},
      {"-200 123456 E8.12345 N50.12345 12 7", kPlaceholders},
      {"199 123456 E8.12345 N50.12345 12 7", kPlaceholders},
      {"211 123456 E8.12345 N50.12345 12 7", kPlaceholders},
      {"289 123456 E8.12345 N50.12345 12 7", kPlaceholders},
      {"291 123456 E8.12345 N50.12345 12 7", kPlaceholders},
      {"20", kPlaceholders},
      {"$PDOVR,101,Fixrelay 0.72 ready", kPlaceholders},
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", kPlaceholders},
      {"\xFF\xFE\x01", kPlaceholders},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.line);
    // The fixed texts are returned before a position format is chosen, so both settings must give
    // the same result.
    for (bool decimal_degrees : {false, true}) {
      EXPECT_EQ(ParseLine(c.line, decimal_degrees, '.'), c.shown);
    }
  }
}

// Bytes nobody would send are passed through or count as 0, never more.
TEST(ParseLineTest, HostileBytesAreShownAsReceived) {
  // Six fields between single blanks, so the split at every blank is used. The first 'E' is the
  // hemisphere and the other 69999 are no number, which makes the longitude 0 degrees.
  const std::string line = std::string("200 \x1B[2J\xFF ") + std::string(70000, 'E') +
                           " N\xB0\xB0 9999999999999 -99999999999";
  const ShownTexts shown = ParseLine(line, false, '.');
  // Control bytes pass through ParseLine unchanged; PrintableUtf8 replaces them when the line is
  // printed.
  EXPECT_EQ(shown.utc, "\x1B[2J\xFF");
  EXPECT_EQ(shown.pos_e, "E 00\xB0" "00'00\"");
  EXPECT_EQ(shown.pos_n, "N 00\xB0" "00'00\"");
  // The speed is copied as text and never converted, so its size does not matter.
  EXPECT_EQ(shown.speed, "9999999999999");
  EXPECT_EQ(shown.num_sats, 0);  // beyond 32 bits: not a number
}

}  // namespace
}  // namespace display
