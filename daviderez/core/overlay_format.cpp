/*
 * Spells the overlay file's text. The template functions append "key=value" lines through the
 * small Line helpers, and AppendSection wraps finished lines in a header and a closing empty line.
 * Nothing here opens a file: output is only ever added to the caller's string. SymbolSectionName
 * and SymbolNumberOf are a pair, and the second must read back each name the first gives for a
 * symbol number.
 */
#include "daviderez/core/overlay_format.h"

#include <charconv>

#include "common/core/number_text.h"
#include "common/core/one_line.h"
#include "common/core/text_case.h"

namespace daviderez {
namespace {

// Room for every int64_t, sign included.
constexpr size_t kInt64Digits = 20;

void AppendInt(std::string& out, int64_t value) {
  char digits[kInt64Digits];
  // The longest value, -9223372036854775808, takes exactly 20 characters, so the conversion cannot
  // run out of room and `error` needs no check.
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

void AppendFirstCommaToPoint(std::string& out, std::string_view text) {
  const size_t start = out.size();
  common::AppendOneLine(out, text);
  // The search begins where this text was added, so commas already in `out` stay. Only the first
  // one changes: "9,935168" becomes "9.935168", but "1,234,5" becomes "1.234,5".
  const size_t comma = out.find(',', start);
  if (comma != std::string::npos) out[comma] = '.';
}

// "key=value" and CR LF, for each kind of value a template holds.
void Line(std::string& out, std::string_view fixed_line) {
  out += fixed_line;
  out += "\r\n";
}
void Line(std::string& out, std::string_view key, std::string_view text) {
  out += key;
  out += '=';
  common::AppendOneLine(out, text);
  out += "\r\n";
}
void Line(std::string& out, std::string_view key, int64_t value) {
  out += key;
  out += '=';
  AppendInt(out, value);
  out += "\r\n";
}
void DegreesLine(std::string& out, std::string_view key, long double degrees) {
  out += key;
  out += '=';
  // With eight decimals even zero fills the width of 10 ("0.00000000"), so padding never puts a
  // blank after "=".
  common::AppendFixed(out, degrees, 10, 8);
  out += "\r\n";
}

}  // namespace

std::string SymbolSectionName(int64_t number) {
  std::string name(kSymbolSectionPrefix);
  AppendInt(name, number);
  return name;
}

std::optional<int64_t> SymbolNumberOf(std::string_view section) {
  // A bare "Symbol " is refused here too, since it leaves no digits to read.
  if (section.size() <= kSymbolSectionPrefix.size() ||
      !common::EqualsIgnoringCase(section.substr(0, kSymbolSectionPrefix.size()),
                                  kSymbolSectionPrefix))
    return std::nullopt;
  const std::string_view digits = section.substr(kSymbolSectionPrefix.size());
  // from_chars alone would take a minus sign and read "-3" as a number.
  if (!common::AllDigits(digits)) return std::nullopt;
  int64_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Catches digits past the int64_t range, such as 9223372036854775808. Leading zeros are fine:
  // "007" gives 7.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

void AppendSection(std::string& out, std::string_view name, std::string_view lines) {
  out += '[';
  out += name;
  out += "]\r\n";
  out += lines;
  // `lines` already ends in CR LF, so this one makes the empty line that closes the section.
  out += "\r\n";
}

void AppendCellMarkerLines(std::string& out, int colour_code, const Wgs84Position& position) {
  Line(out, "Typ=6");
  Line(out, "Width=8");
  Line(out, "Height=8");
  Line(out, "Col", colour_code);
  Line(out, "Art=1");
  Line(out, "Zoom=2");
  Line(out, "Size=3");
  Line(out, "Area=2");
  DegreesLine(out, "XKoord", position.longitude);
  DegreesLine(out, "YKoord", position.latitude);
}

void AppendSiteMarkerLines(std::string& out, std::string_view colour_code,
                           const Wgs84Position& position) {
  Line(out, "Typ=6");
  Line(out, "Width=14");
  Line(out, "Height=14");
  Line(out, "Col", colour_code);
  Line(out, "Art=1");
  Line(out, "Zoom=1");
  Line(out, "Size=101");
  Line(out, "Area=2");
  DegreesLine(out, "XKoord", position.longitude);
  DegreesLine(out, "YKoord", position.latitude);
}

void AppendSiteLabelLines(std::string& out, std::string_view colour_code, std::string_view text,
                          const Wgs84Position& position) {
  Line(out, "Typ=2");
  Line(out, "Col", colour_code);
  Line(out, "Area=2");
  Line(out, "Zoom=1");
  Line(out, "Size=115");
  Line(out, "Font=1");
  Line(out, "Dir=1");
  // The L suffix keeps the sum in long double: longitude 10.05595569 gives 10.05615569.
  DegreesLine(out, "XKoord", position.longitude + 0.0002L);
  DegreesLine(out, "YKoord", position.latitude + 0.001L);
  Line(out, "Text", text);
}

void AppendMeasurementDotLines(std::string& out, int colour_code, int size,
                               std::string_view longitude_text, std::string_view latitude_text) {
  Line(out, "Typ=6");
  Line(out, "Width", size);
  Line(out, "Height", size);
  Line(out, "Col", colour_code);
  Line(out, "Zoom=1");
  Line(out, "Size=101");
  Line(out, "Area=2");
  out += "XKoord=";
  // Written without Line, because the decimal comma has to be changed within the value just added.
  AppendFirstCommaToPoint(out, longitude_text);
  out += "\r\nYKoord=";
  AppendFirstCommaToPoint(out, latitude_text);
  out += "\r\n";
}

void AppendMeasurementLabelLines(std::string& out, std::string_view text, int colour_code,
                                 long double longitude, long double latitude) {
  Line(out, "Typ=2");
  Line(out, "Group=1");
  Line(out, "Col", colour_code);
  Line(out, "Area=2");
  Line(out, "Zoom=2");
  Line(out, "Size=115");
  Line(out, "Font=1");
  Line(out, "Dir=100");
  // The shift is added in double precision, the precision positions are
  // read in.
  out += "XKoord=";
  // Width 0 means no padding. Longitude 9.935168 is written as 9.936168, and below, latitude
  // 53.551168 as 53.551668.
  common::AppendFixed(out, static_cast<double>(longitude) + 0.001, 0, 6);
  out += "\r\nYKoord=";
  common::AppendFixed(out, static_cast<double>(latitude) + 0.0005, 0, 6);
  out += "\r\n";
  Line(out, "Text", text);
}

// Gives the count line only; the "[Overlay]" header has to come from AppendSection.
void AppendOverlayLines(std::string& out, int64_t symbols) { Line(out, kSymbolsKey, symbols); }

}  // namespace daviderez
