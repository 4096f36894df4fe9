#include "relay/core/nmea_sentence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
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

// Gives -1 for a character that is no hex digit, which HasChecksumMismatch takes to mean that
// there is no checksum.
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
  // A text without a point, such as a whole number, is returned unchanged.
  if (size_t point = text.find('.'); point != std::string::npos) {
    text[point] = decimal_separator;
  }
  return text;
}

// What a field of a GGA or RMC sentence may hold when it is not empty.
enum class FieldForm {
  kAny,
  kNumber,        // digits, at most one point
  kSignedNumber,  // the same, a leading "-" allowed
  kDigits,
  kLatitude,      // ddmm.mmmm, at most 90 degrees
  kLongitude,     // dddmm.mmmm, at most 180 degrees
  kNorthSouth,
  kEastWest,
  kStatus,  // A or V
};

using enum FieldForm;
// Indexed by field number, 0 being the address.
constexpr FieldForm kGgaForms[] = {
    kAny,      kNumber,  kLatitude,     kNorthSouth, kLongitude, kEastWest,
    kDigits,   kDigits,  kNumber,       kSignedNumber,  // 6 quality 7 satellites 8 HDOP 9 altitude
    kAny,      kSignedNumber,                           // 10 unit 11 geoid separation
};
constexpr FieldForm kRmcForms[] = {
    kAny,      kNumber,  kStatus,       kLatitude,   kNorthSouth, kLongitude,
    kEastWest, kNumber,  kNumber,       kDigits,     kNumber,     kEastWest,
    // 7 speed 8 course 9 date 10 magnetic variation 11 its direction
};

bool IsNumber(std::string_view text) {
  if (text.size() > kMaxNumberLength) return false;
  const size_t point = text.find('.');
  if (point == std::string_view::npos) return common::AllDigits(text);
  const std::string_view whole = text.substr(0, point), fraction = text.substr(point + 1);
  return (whole.empty() || common::AllDigits(whole)) && (fraction.empty() || common::AllDigits(fraction)) &&
         !(whole.empty() && fraction.empty());
}

// ddmm.mmmm (or dddmm.mmmm) of at most `max_degrees`: the two digits in
// front of the point are the minutes.
bool IsAngle(std::string_view text, int max_degrees) {
  if (!IsNumber(text)) return false;
  const size_t point = std::min(text.find('.'), text.size());
  long long whole = 0;  // at most kMaxNumberLength digits
  for (char c : text.substr(0, point)) whole = whole * 10 + (c - '0');
  const long long minutes = whole % 100, degrees = whole / 100;
  if (minutes >= 60 || degrees > max_degrees) return false;
  // At the pole or the date line itself, nothing past it.
  return degrees < max_degrees ||
         (minutes == 0 && text.find_first_not_of("0.", point) == std::string_view::npos);
}

bool HasForm(std::string_view field, FieldForm form) {
  if (field.empty()) return true;
  switch (form) {
    case kAny: return true;
    case kNumber: return IsNumber(field);
    case kSignedNumber: return IsNumber(field.starts_with('-') ? field.substr(1) : field);
    case kDigits: return field.size() <= kMaxNumberLength && common::AllDigits(field);
    case kLatitude: return IsAngle(field, 90);
    case kLongitude: return IsAngle(field, 180);
    case kNorthSouth: return field == "N" || field == "S";
    case kEastWest: return field == "E" || field == "W";
    case kStatus: return field == "A" || field == "V";
  }
  return false;
}

}  // namespace

bool IsPrintableSentence(std::string_view sentence) {
  if (sentence.ends_with('\r')) sentence.remove_suffix(1);
  for (char c : sentence) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7e) return false;
  }
  return true;
}

std::string_view FieldsText(std::string_view sentence) {
  if (sentence.ends_with('\r')) sentence.remove_suffix(1);
  if (const size_t star = sentence.rfind('*'); star != std::string_view::npos) {
    sentence = sentence.substr(0, star);
  }
  return sentence;
}

bool FieldsAreWellFormed(std::string_view sentence) {
  const std::string_view type = SentenceType(sentence);
  std::span<const FieldForm> forms;
  if (type == "GGA") forms = kGgaForms;
  if (type == "RMC") forms = kRmcForms;
  if (forms.empty()) return true;
  sentence = FieldsText(sentence);
  size_t index = 0;
  size_t start = 0;
  while (index < forms.size()) {
    const size_t comma = sentence.find(',', start);
    const std::string_view field = sentence.substr(start, comma - start);
    if (!HasForm(field, forms[index])) return false;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
    ++index;
  }
  return true;
}

bool IsGpsTalker(std::string_view sentence) {
  if (sentence.size() < 3) return false;
  std::string_view talker = sentence.substr(1, 2);
  return talker == "GP" || talker == "GN";
}

std::string_view SentenceType(std::string_view sentence) {
  // substr throws when its start lies past the end, so short sentences leave first.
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
  // The fraction holds minutes / 100, and 100/60 = 5/3 makes it degrees: 4807.038 gives 48.07038,
  // then 48 + 0.07038 * 5/3 = 48.1173. Since trunc goes towards zero, a negative value keeps both
  // parts negative.
  const long double degrees = d + (v - d) * (5.0L / 3.0L);
  return WriteNumberText(degrees, 5, decimal_separator);
}

std::optional<std::string> KnotsToKmh(std::string_view text, char decimal_separator) {
  if (text.empty()) return std::nullopt;
  // "022.4" gives 22.4 * 1.85325 = 41.51, written as "42".
  const long double kmh = ReadNumberText(text, decimal_separator) * 1.85325L;
  return WriteNumberText(kmh, 0, decimal_separator);
}

}  // namespace relay
