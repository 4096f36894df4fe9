#include "relay/core/nmea_sentence.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/core/number_text.h"

namespace relay {
namespace {

// The XOR of the bytes of `text`.
uint8_t Checksum(std::string_view text) {
  uint8_t sum = 0;
  for (const char c : text) sum ^= static_cast<uint8_t>(c);
  return sum;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The first "." becomes the locale's separator, then the text is read with
// that separator; anything unreadable counts as 0.
long double ReadNumberText(std::string_view text, char decimal_separator) {
  std::string localised(text);
  if (size_t point = localised.find('.'); point != std::string::npos) {
    localised[point] = decimal_separator;
  }
  return common::ParseDecimal(localised, decimal_separator).value_or(0.0L);
}

std::string WriteNumberText(long double value, int decimals, char decimal_separator) {
  std::string text = common::FormatFixed(value, decimals);
  if (size_t point = text.find('.'); point != std::string::npos) {
    text[point] = decimal_separator;
  }
  return text;
}

}  // namespace

bool IsGpsTalker(std::string_view sentence) {
  if (sentence.size() < 3) return false;
  std::string_view talker = sentence.substr(1, 2);
  return talker == "GP" || talker == "GN";
}

std::string_view SentenceType(std::string_view sentence) {
  if (sentence.size() <= 3) return {};
  return sentence.substr(3, 3);
}

bool HasChecksumMismatch(std::string_view sentence) {
  // Shortest form with a checksum: "$*hh<CR>".
  if (sentence.size() < 5 || sentence.back() != '\r') return false;
  const size_t star = sentence.size() - 4;
  if (sentence[star] != '*') return false;
  int high = HexValue(sentence[star + 1]);
  int low = HexValue(sentence[star + 2]);
  if (high < 0 || low < 0) return false;
  return Checksum(sentence.substr(1, star - 1)) != high * 16 + low;
}

std::string WithChecksum(std::string_view body) {
  char tail[4];
  std::snprintf(tail, sizeof tail, "*%02X", Checksum(body));
  return "$" + std::string(body) + tail;
}

std::optional<std::string> NmeaToDegrees(std::string_view text, char decimal_separator) {
  if (text.empty()) return std::nullopt;
  const long double v = ReadNumberText(text, decimal_separator) / 100.0L;
  const long double d = std::trunc(v);
  const long double degrees = d + (v - d) * (5.0L / 3.0L);
  return WriteNumberText(degrees, 5, decimal_separator);
}

std::optional<std::string> KnotsToKmh(std::string_view text, char decimal_separator) {
  if (text.empty()) return std::nullopt;
  const long double kmh = ReadNumberText(text, decimal_separator) * 1.85325L;
  return WriteNumberText(kmh, 0, decimal_separator);
}

}  // namespace relay
