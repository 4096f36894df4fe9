#pragma once
// Texts of a report page: numbers as the reader's locale writes them in
// running text (its decimal separator, passed in), and 8-bit texts from the
// log made safe HTML in UTF-8. Numbers inside markup (SVG geometry) never
// come from here: they are always written with ".".

#include <string>
#include <string_view>

#include "daviderez/core/measurement_log.h"

namespace daviderez {

// `value` with `decimals` digits after `point`, rounded to nearest: "86.1".
std::string DecimalText(double value, int decimals, char point);

// "86.1 %" of `part` in `whole`; an en dash when `whole` is not above 0.
std::string ShareText(double part, double whole, char point);

// "412 m" below 10 km, "12.35 km" from there on.
std::string DistanceText(double metres, char point);

// "53.551168 N, 9.935168 E": six decimals, hemisphere letters.
std::string PositionText(const GeoPosition& position, char point);

// `utf8` escaped for HTML text and attribute values; control characters
// other than TAB, LF and CR become U+FFFD.
std::string HtmlText(std::string_view utf8);

// 8-bit text from the log (read as Latin-1), escaped for HTML.
std::string LogHtml(std::string_view latin1);

// A file name, valid UTF-8 kept, anything else read as Latin-1, escaped
// for HTML.
std::string FileNameHtml(std::string_view name);

// `bytes` in base64 (RFC 4648, with padding), for a data URI.
std::string Base64Text(std::string_view bytes);

// A number for markup: "12.5", "3", "-0.25"; always ".", at most two
// decimals, no trailing zeros.
std::string MarkupNumber(double value);

}  // namespace daviderez
