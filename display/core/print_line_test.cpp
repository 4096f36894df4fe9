/*
 * Compares PrintLine with complete expected lines, which covers PrintableUtf8 as well. Label texts
 * go in as Latin-1 bytes, while the expected lines are UTF-8.
 */
#include "display/core/print_line.h"

#include <gtest/gtest.h>

namespace display {
namespace {

TEST(PrintLineTest, WritesTheLabelsInUtf8) {
  struct PrintCase {
    const char* name;
    ShownTexts shown;
    const char* state;
    const char* line;
  };
  // Empty texts keep their separators: "No data" is followed by four blanks, two before the empty
  // latitude and two before SOG, and an empty state leaves two blanks at the end. "\x9B" is split
  // from "1m" because the digit 1 would otherwise be read as part of the escape.
  const PrintCase cases[] = {
      {"position", {"E 08\xB0" "07'24\"", "N 50\xB0" "07'24\"", "12", "123456", 7}, "connected",
       "E 08°07'24\"  N 50°07'24\"  SOG 12  UTC 123456  sats 7  connected"},
      {"decimal degrees", {"E  8.12345\xB0", "N 50.12345\xB0", "12", "123456", 7}, "timeout",
       "E  8.12345°  N 50.12345°  SOG 12  UTC 123456  sats 7  timeout"},
      {"a receiver's time with decimals", {"E 08\xB0" "07'24\"", "N 50\xB0" "07'24\"", "0",
       "102131.000", 4}, "connected",
       "E 08°07'24\"  N 50°07'24\"  SOG 0  UTC 102131.000  sats 4  connected"},
      {"no fix", {"No data", "", "", "", 0}, "connected",
       "No data    SOG   UTC   sats 0  connected"},
      {"the bar stops at 10", {"a", "b", "1", "2", 12}, "s", "a  b  SOG 1  UTC 2  sats 10  s"},
      {"and at 0", {"a", "b", "1", "2", -4}, "s", "a  b  SOG 1  UTC 2  sats 0  s"},
      {"controls become ?", {"\x1B[2J", "\r\n", "\x7F", "\x9B" "1m", 0}, "...",
       "?[2J  ??  SOG ?  UTC ?1m  sats 0  ..."},
      {"Latin-1 letters", {"\xE9", "\xFF", "\xA0", "\xB5", 0}, "",
       "é  ÿ  SOG \u00A0  UTC µ  sats 0  "},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrintLine(c.shown, c.state), c.line);
  }
}

}  // namespace
}  // namespace display
