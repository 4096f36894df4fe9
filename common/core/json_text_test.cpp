/*
 * Checks the JSON string writer against fixed outputs and against a full JSON parser, and the
 * string scanner against texts whose outside bytes were picked by hand. The tables pin the exact
 * escapes of each mode; the round trip then covers all 256 byte values, which the tables only
 * sample.
 */
#include "common/core/json_text.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "common/core/utf8_text.h"

namespace common {
namespace {

using namespace std::string_literals;

struct StringCase {
  std::string text;
  std::string json;
};

// The leading "x" is cut off again, so a writer that cleared `out` first would lose its opening
// quote here and fail every case.
std::string Written(std::string_view text, JsonTextBytes bytes) {
  std::string out = "x";  // appended to what is there
  AppendJsonString(out, text, bytes);
  return out.substr(1);
}

TEST(JsonTextTest, Utf8TextKeepsItsBytesAndEscapesWhatJsonMust) {
  // The "s" suffix makes a std::string that keeps the NUL and what follows it; a bare literal
  // would end there.
  const StringCase cases[] = {
      {"plain", R"("plain")"},
      {"", R"("")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"tab\there\r\n", R"("tab\there\r\n")"},
      {"bell\x07 nul\0!"s, R"("bell\u0007 nul\u0000!")"},
      {"\x1b\x1f", R"("\u001B\u001F")"},
      {"<&>'/\x7f", "\"<&>'/\x7f\""},
      {"\xC3\xA4 \xC2\x80 \xE2\x82\xAC", "\"\xC3\xA4 \xC2\x80 \xE2\x82\xAC\""},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(Written(c.text, JsonTextBytes::kUtf8), c.json);
  }
}

TEST(JsonTextTest, Latin1TextIsWrittenInPrintableAscii) {
  const StringCase cases[] = {
      {"plain /dev/ttyUSB0", R"("plain /dev/ttyUSB0")"},
      {"say \"hi\" \\", R"("say \"hi\" \\")"},
      {"tab\there\r\n", R"("tab\u0009here\u000d\u000a")"},
      {"\0\x1f\x7f"s, R"("\u0000\u001f\u007f")"},
      {"\xe9t\xe9 \x80 \xff", R"("\u00e9t\u00e9 \u0080 \u00ff")"},
      // Bytes are characters of their own: UTF-8's two bytes are two.
      {"\xC3\xA4", R"("\u00c3\u00a4")"},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(Written(c.text, JsonTextBytes::kLatin1AsAscii), c.json);
  }
}

// Every byte, alone and beside others, reads back as the text it was.
TEST(JsonTextTest, AJsonReaderGetsTheTextBack) {
  std::string all_bytes;
  for (int byte = 0; byte < 256; ++byte) all_bytes += static_cast<char>(byte);
  const std::string as_latin1 = Written(all_bytes, JsonTextBytes::kLatin1AsAscii);
  for (const char c : as_latin1) {
    // Where char is signed, a byte above 0x7f is negative and fails the first comparison.
    ASSERT_TRUE(c >= 0x20 && c <= 0x7e) << "not printable ASCII: " << int(c);
  }
  // The parser returns UTF-8, so the expected text is the Latin-1 input converted: byte 0xe9 comes
  // back as the two bytes C3 A9.
  EXPECT_EQ(nlohmann::json::parse(as_latin1).get<std::string>(), Latin1ToUtf8(all_bytes));
  const std::string utf8 = Latin1ToUtf8(all_bytes);
  EXPECT_EQ(nlohmann::json::parse(Written(utf8, JsonTextBytes::kUtf8)).get<std::string>(), utf8);
}

// The bytes of each text that stand outside its strings.
TEST(JsonStringScanTest, TellsTheBytesOutsideStrings) {
  const struct {
    std::string text;
    std::string outside;
  } cases[] = {
      {R"({"a;}":"\";"};)", R"({":"};)"},
      {R"({"a":1};?POLL;)", R"({":1};?POLL;)"},
      {R"("\\";"\\\"";)", R"(";";)"},
      {R"("open;)", R"(")"},
      {R"(a\"b";)", R"(a\";)"},  // a backslash outside escapes nothing
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    JsonStringScan scan;
    std::string outside;
    for (const char byte : c.text) {
      // Asked before the byte is taken, so an opening quote counts as outside and a closing one as
      // inside. That is why "open;) with its quote never closed leaves just that one quote.
      if (!scan.in_string()) outside += byte;
      scan.Take(byte);
    }
    EXPECT_EQ(outside, c.outside);
  }
}

}  // namespace
}  // namespace common
