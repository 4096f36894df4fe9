/*
 * Turns numbers, positions and raw bytes into the strings a report page is made of. Numbers pass
 * through Fixed, which settles non-finite values and the sign of zero; DecimalText then puts in
 * the reader's separator, while MarkupNumber keeps the point. Log texts and file names are first
 * converted to UTF-8 and then escaped by HtmlText.
 */
#include "daviderez/core/report_text.h"

#include <cstdint>
#include <cmath>

#include "common/core/number_text.h"
#include "common/core/utf8_text.h"
#include "daviderez/core/export_text.h"

namespace daviderez {
namespace {

constexpr std::string_view kEnDash = "\xE2\x80\x93";
// Between a number and its unit: a no-break space, so "86.1 %" stays on one line.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// An en dash for no number; "-0.0" loses its sign.
std::string Fixed(double value, int decimals) {
  if (!std::isfinite(value)) return std::string(kEnDash);
  std::string text = common::FormatFixed(value, decimals);
  if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-') text.erase(0, 1);
  return text;
}

}  // namespace

std::string DecimalText(double value, int decimals, char point) {
  std::string text = Fixed(value, decimals);
  if (const size_t at = text.find('.'); at != std::string::npos) text[at] = point;
  return text;
}

std::string ShareText(double part, double whole, char point) {
  // Written as a negation so that a NaN whole gives the dash too.
  if (!(whole > 0)) return std::string(kEnDash);
  return DecimalText(100.0 * part / whole, 1, point) + std::string(kNoBreakSpace) + "%";
}

std::string DistanceText(double metres, char point) {
  if (metres < 10000) return DecimalText(metres, 0, point) + std::string(kNoBreakSpace) + "m";
  return DecimalText(metres / 1000, 2, point) + std::string(kNoBreakSpace) + "km";
}

// The letter carries the sign, so the number is written without it; 0 counts as N and E.
std::string PositionText(const GeoPosition& position, char point) {
  return DecimalText(std::fabs(position.latitude), 6, point) + (position.latitude < 0 ? " S, " : " N, ") +
         DecimalText(std::fabs(position.longitude), 6, point) + (position.longitude < 0 ? " W" : " E");
}

std::string HtmlText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendXmlText(out, utf8);
  return out;
}

std::string LogHtml(std::string_view latin1) { return HtmlText(common::Latin1ToUtf8(latin1)); }

std::string FileNameHtml(std::string_view name) { return HtmlText(common::FileNameAsUtf8(name)); }

std::string Base64Text(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  // Through unsigned char, or bytes from 0x80 up could turn negative and spill ones over the rest
  // of the group.
  auto byte = [&](size_t i) -> uint32_t { return static_cast<unsigned char>(bytes[i]); };
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kDigits[(group >> shift) & 63]);
  }
  const size_t left = bytes.size() - i;
  if (left > 0) {
    // Missing bytes count as zero bits: "f" is 0x66, which gives the digits 25 and 32, "Zg", and
    // then "==".
    const uint32_t group = byte(i) << 16 | (left == 2 ? byte(i + 1) << 8 : 0);
    out.push_back(kDigits[(group >> 18) & 63]);
    out.push_back(kDigits[(group >> 12) & 63]);
    out.push_back(left == 2 ? kDigits[(group >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string MarkupNumber(double value) {
  // An attribute has to stay a number, so the en dash of the running text is no choice here.
  if (!std::isfinite(value)) return "0";
  std::string text = Fixed(std::round(value * 100) / 100, 2);
  // Zeros go first, then a bare point: "12.50" becomes "12.5", and "3.00" becomes "3." and then
  // "3".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

}  // namespace daviderez
