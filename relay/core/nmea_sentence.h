#pragma once
// Reading the parts of one NMEA 0183 sentence as it was cut from the serial
// stream: "$", talker, type, comma-separated fields, optional checksum, CR.
//
//   $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47<CR>
//    ^^ talker "GP"  ^^^ type "GGA"                                ^^ XOR of
//   every byte between "$" and "*", as two hex digits
//
// Number texts are read and written with a caller-given decimal separator,
// never through the C library's locale, so results do not depend on the
// process locale. All functions are pure and may be called from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace relay {

// True when the talker (characters 2 and 3) is "GP" or "GN". Receivers that
// combine several satellite systems report their fix with "GN"; both are the
// receiver's own position.
bool IsGpsTalker(std::string_view sentence);

// The three characters after the talker ("GGA", "RMC", ...), shorter when the
// sentence is.
std::string_view SentenceType(std::string_view sentence);

// True when the sentence carries a checksum ("*" and two hex digits, either
// case, right before the closing CR) that differs from the XOR of the bytes
// between "$" and "*". A sentence without such a checksum never mismatches.
bool HasChecksumMismatch(std::string_view sentence);

// True when every byte of `sentence` in front of its closing CR is printable
// ASCII (0x20 to 0x7E): no control byte (an LF, NUL, an escape sequence), no
// byte above 0x7E. The closing CR itself is allowed, and so is a sentence
// without one.
bool IsPrintableSentence(std::string_view sentence);

// The part of `sentence` that holds its address and fields: without the
// closing CR and without the checksum ("*" and whatever follows it).
std::string_view FieldsText(std::string_view sentence);

// True when the fields of a GGA or RMC sentence (any talker) have the forms
// NMEA gives them, and for any other type. An empty field always passes.
// Checked: GGA fields 1 to 9 and 11, RMC fields 1 to 11 (numbered from 0,
// the address; the checksum and CR are no field):
//   numbers (time, speed, course, HDOP, altitude...): digits with at most
//     one point, at most kMaxNumberLength characters, a leading "-" only
//     for GGA's altitude and geoid separation;
//   latitude ddmm.mmmm and longitude dddmm.mmmm: numbers whose minutes are
//     below 60 and whose degrees are at most 90 and 180;
//   hemispheres: exactly "N" or "S" after a latitude, "E" or "W" after a
//     longitude (and RMC's magnetic variation);
//   GGA's fix quality, satellites in use and RMC's date: digits only;
//   RMC's status: "A" or "V".
// Fields past the last one present are not required.
bool FieldsAreWellFormed(std::string_view sentence);
inline constexpr size_t kMaxNumberLength = 16;

// "$" + `body` + "*hh" with the checksum of `body` (the bytes between "$"
// and "*"), in capitals: "GPGGA,..." gives "$GPGGA,...*47".
std::string WithChecksum(std::string_view body);

// NMEA "ddmm.mmmm" or "dddmm.mmmm" as decimal degrees with five decimals,
// written with `decimal_separator`: "4807.038" gives "48.11730". The first
// "." of the text counts as the decimal point; a text that is not a number
// reads as 0 ("0.00000"). nullopt for an empty text.
std::optional<std::string> NmeaToDegrees(std::string_view text, char decimal_separator);

// Knots as whole km/h (factor 1.85325, rounded to nearest, an exact tie to
// even): "022.4" gives "42". Same reading rules and failure as NmeaToDegrees.
std::optional<std::string> KnotsToKmh(std::string_view text, char decimal_separator);

}  // namespace relay
