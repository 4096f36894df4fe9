/*
 * Checks the conversions between Latin-1 and UTF-8 against bytes written out by hand, and then
 * that all 256 byte values survive the way there and back.
 */
#include "common/core/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace common {
namespace {

TEST(Utf8TextTest, Latin1BecomesUtf8) {
  EXPECT_EQ(Latin1ToUtf8("plain"), "plain");
  // The literals are split before "e" because a hex escape would otherwise take it as a further
  // digit.
  EXPECT_EQ(Latin1ToUtf8("Stra\xDF" "e M\xFCnchen \xA9 \xFF"), "Stra\xC3\x9F" "e M\xC3\xBCnchen \xC2\xA9 \xC3\xBF");
  // Bytes 0x80 to 0x9F are Latin-1's control characters.
  EXPECT_EQ(Latin1ToUtf8("\x80"), "\xC2\x80");
}

// The last three rows are not valid UTF-8, so each of their bytes from 0x80 up becomes two: 0xE2
// 0x82 without its third byte is shown as 0xC3 0xA2 0xC2 0x82.
TEST(Utf8TextTest, FileNamesStayWhenTheyAreUtf8) {
  struct Case {
    const char* name;
    std::string given;
    std::string shown;
  } cases[] = {
      {"ascii", "T1 - 26202 - 01.ovl", "T1 - 26202 - 01.ovl"},
      {"utf-8", "\xC3\xA4rger \xE2\x82\xAC \xF0\x9F\x98\x80.ovl", "\xC3\xA4rger \xE2\x82\xAC \xF0\x9F\x98\x80.ovl"},
      {"latin-1", "\xE4rger.ovl", "\xC3\xA4rger.ovl"},
      {"overlong", "\xC0\xAF.ovl", "\xC3\x80\xC2\xAF.ovl"},
      {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
      {"cut short", "a\xE2\x82", "a\xC3\xA2\xC2\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileNameAsUtf8(c.given), c.shown);
  }
}

// In the last row 0xC3 is followed by a space, which is no continuation byte: 0xC3 alone becomes
// '?' and the space stays.
TEST(Utf8TextTest, Utf8BecomesLatin1WhereLatin1HasTheCharacter) {
  const struct {
    const char* name;
    std::string utf8;
    std::string latin1;
  } cases[] = {
      {"ascii", "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"accents", "\xC3\xA9t\xC3\xA9 Stra\xC3\x9F" "e", "\xE9t\xE9 Stra\xDF" "e"},
      {"first and last of two bytes", "\xC2\x80\xC3\xBF", "\x80\xFF"},
      {"past U+00FF", "\xC4\x80 \xE2\x82\xAC \xF0\x9F\x98\x80", "? ? ?"},
      {"invalid bytes, one '?' each", "a\xC3 \xFF\xC0\xAF", "a? ???"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToLatin1(c.utf8), c.latin1);
  }
  std::string all_bytes;
  for (int byte = 0; byte < 256; ++byte) all_bytes += static_cast<char>(byte);
  EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(all_bytes)), all_bytes);
}

}  // namespace
}  // namespace common
