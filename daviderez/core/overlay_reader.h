#pragma once
// Reads the markers and texts of an overlay file (overlay_format.h) with
// their positions, for showing them in other programs: the files this suite
// writes and any other overlay that is INI text.
//
//   [Symbol 7]      a symbol section; 7 is the symbol's number
//   Typ=6           6 a marker, 2 a text; any other kind is skipped
//   Col=3           colour code (kColourCodes)
//   Width=16        a marker's size
//   Size=115        a text's size
//   Text=B96exit    a text's words, 8-bit
//   XKoord=9.935168 longitude, "." as the point
//   YKoord=53.551168 latitude
//
// A symbol whose XKoord or YKoord is missing, no number, or off the globe
// (longitude beyond +-180, latitude beyond +-90) is skipped and counted:
// it is never given a made-up position. Sections other than "Overlay" that
// are not named "Symbol N" are skipped and counted, and so is every repeat
// of a section name (lookups see the last of them, as the writer does).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/status.h"

namespace daviderez {

enum class SymbolKind { kMarker, kText };

// A marker or text with a usable position.
struct PlacedSymbol {
  int64_t number = 0;  // N of its section "Symbol N"
  SymbolKind kind = SymbolKind::kMarker;
  std::optional<int32_t> colour_code;  // "Col"; none when missing or no whole number
  std::optional<std::string> text;     // "Text" as stored (8-bit); none when missing
  std::optional<int32_t> size;         // a marker's "Width", a text's "Size"
  // XKoord and YKoord as PlainDecimalText gives them: the file's digits.
  std::string longitude;
  std::string latitude;
};

// What a read passed on and what it left out.
struct OverlayReadCounts {
  int64_t symbols = 0;      // markers and texts passed on
  int64_t other_kinds = 0;  // symbol sections whose Typ is neither 6 nor 2, or missing
  int64_t no_position = 0;  // markers and texts without a usable position
  int64_t not_symbols = 0;  // other sections, and repeated section names
  // Names of the first sections without a usable position, at most kNamesKept.
  std::vector<std::string> no_position_names;
  static constexpr size_t kNamesKept = 5;
};

// Reads `path` and hands every marker and text with a usable position to
// `sink`, in file order; what it passed on and left out. A sink error ends
// the read and is returned. A missing file, one that cannot be read, and one
// that is no INI text (a NUL byte, text without any section) are errors
// naming the file; an empty file is an overlay without symbols. Memory:
// about the file's size.
common::StatusOr<OverlayReadCounts> ReadOverlaySymbols(
    const std::string& path, const std::function<common::Status(const PlacedSymbol&)>& sink);

// A decimal number with "." as its point written as JSON, XML Schema's
// decimal and KML all accept it, without changing a digit: "+7.50" gives
// "7.50", ".5" "0.5", "7." "7", "007.25" "7.25", and an exponent moves the
// point ("1.25e1" gives "12.5"). None for anything that is no number:
// empty text, a decimal comma, blanks, letters, "inf", "0x1p3".
std::optional<std::string> PlainDecimalText(std::string_view text);

}  // namespace daviderez
