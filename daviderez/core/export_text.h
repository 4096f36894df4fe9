#pragma once
// Texts that more than one export format writes for a symbol: XML character
// data (KML, GPX), a symbol's name and description, and its colour as
// "#RRGGBB".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "daviderez/core/overlay_format.h"
#include "daviderez/core/overlay_reader.h"

namespace daviderez {

// Appends `utf8` as XML character data, fit for an attribute value too.
// Characters that XML 1.0 cannot hold (the control characters other than
// TAB, LF and CR) become U+FFFD.
void AppendXmlText(std::string& out, std::string_view utf8);

// The colour table's entry for `code`; nullptr without a code, or for one
// outside the table.
const ColourCode* ColourOf(const std::optional<int32_t>& code);

// "#0000FF".
std::string RgbText(uint32_t rgb);

// "marker" or "text".
std::string_view KindName(SymbolKind kind);

// Appends a symbol's name as XML text: its words, or "Symbol 12".
void AppendSymbolName(std::string& out, const PlacedSymbol& symbol);

// "marker, colour 3 blue #0000FF"; "text, colour 12" for a code outside the
// table; "marker, no colour" without one.
std::string SymbolDescription(const PlacedSymbol& symbol);

}  // namespace daviderez
