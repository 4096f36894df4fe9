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

#include <array>
#include <cstdint>
#include <string_view>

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

}  // namespace daviderez
