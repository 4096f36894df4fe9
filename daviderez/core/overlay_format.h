#pragma once
// The map overlay file: numbered symbol sections, then a symbol count.
//
//   [Symbol 1]        one section per symbol, numbered from 1 in writing order
//   Typ=6             6 a marker, 2 a text
//   ...               the template's keys, no blanks around "="
//   XKoord=10.05595569   longitude, east positive, always with "."
//   YKoord=53.58673053   latitude, north positive
//
//   [Overlay]
//   Symbols=2         the number of symbols in the file
//
// Every line ends in CR LF and every section is followed by an empty line.
// The symbol templates below are the one place their keys are spelt; both
// writers (site_overlay_set.h, track_overlay_stream.h) take them from here.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "daviderez/core/gauss_krueger.h"

namespace daviderez {

inline constexpr std::string_view kOverlaySection = "Overlay";
inline constexpr std::string_view kSymbolsKey = "Symbols";
inline constexpr std::string_view kSymbolSectionPrefix = "Symbol ";

// An overlay colour number with the colour it is shown in on screen.
struct ColourCode {
  int code;
  std::string_view name;
  uint32_t rgb;  // 0xRRGGBB; code 0 is shown in the menu background colour
};

// Code 0 draws nothing and writes no symbol; 7 is never offered.
inline constexpr std::array<ColourCode, 10> kColourCodes = {{
    {0, "none", 0xF0F0F0},
    {1, "red", 0xFF0000},
    {2, "green", 0x00FF00},
    {3, "blue", 0x0000FF},
    {4, "yellow", 0xFFFF00},
    {5, "black", 0x000000},
    {6, "white", 0xFFFFFF},
    {7, "white", 0xFFFFFF},
    {8, "magenta", 0xFF00FF},
    {9, "cyan", 0x00FFFF},
}};

// The entry of colour number `code` in kColourCodes, or nullptr for a number
// outside the table.
constexpr const ColourCode* FindColourCode(int64_t code) {
  for (const ColourCode& colour : kColourCodes)
    if (colour.code == code) return &colour;
  return nullptr;
}

// The name of symbol section `number`: "Symbol 12".
std::string SymbolSectionName(int64_t number);

// N of a section named "Symbol N": the prefix in any letter case, then N in
// decimal digits only (no sign, no blanks) within the int64_t range.
// Anything else is no symbol section: nullopt.
std::optional<int64_t> SymbolNumberOf(std::string_view section);

// Appends a whole section as a file holds it: "[name]" and CR LF, `lines`
// (each ended by CR LF), then the empty line.
void AppendSection(std::string& out, std::string_view name, std::string_view lines);

// The lines of each template, each "key=value" ended by CR LF. Text from
// outside (labels, coordinate texts) stays on its line (one_line.h); numbers
// are written whole for their type's whole range.
//
// A cell's marker, in its cell's colour code, at "%10.8f" degrees.
void AppendCellMarkerLines(std::string& out, int colour_code, const Wgs84Position& position);
// A site's marker in `colour_code` (decimal text).
void AppendSiteMarkerLines(std::string& out, std::string_view colour_code,
                           const Wgs84Position& position);
// A site's label beside its marker, 0.0002 degrees east and 0.001 north.
void AppendSiteLabelLines(std::string& out, std::string_view colour_code, std::string_view text,
                          const Wgs84Position& position);
// A measurement's dot of `size` pixels; the coordinate texts are written as
// given, their first "," turned into ".".
void AppendMeasurementDotLines(std::string& out, int colour_code, int size,
                               std::string_view longitude_text, std::string_view latitude_text);
// A measurement's note beside its dot, 0.001 degrees east and 0.0005 north,
// at "%.6f" degrees.
void AppendMeasurementLabelLines(std::string& out, std::string_view text, int colour_code,
                                 long double longitude, long double latitude);
// The "Overlay" section's lines: "Symbols=N".
void AppendOverlayLines(std::string& out, int64_t symbols);

}  // namespace daviderez
