/*
 * Turns a symbol's words, number and colour into the strings that the export formats share. Names
 * are converted from Latin-1 to UTF-8 and escaped on the way out, while descriptions come back as
 * plain unescaped text built from the kind and the colour table.
 */
#include "daviderez/core/export_text.h"

#include <cstdio>

#include "common/core/utf8_text.h"

namespace daviderez {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

void AppendXmlText(std::string& out, std::string_view utf8) {
  // Going byte by byte is enough for UTF-8: bytes of multi-byte characters are 0x80 or above, so
  // they match no case and pass unchanged.
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // XML 1.0 holds TAB, LF and CR but no other control character, not
        // even as a reference.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out += kReplacementCharacter;
        } else {
          out.push_back(c);
        }
    }
  }
}

const ColourCode* ColourOf(const std::optional<int32_t>& code) {
  return code ? FindColourCode(*code) : nullptr;
}

std::string RgbText(uint32_t rgb) {
  // Room for '#', six digits and the closing NUL. The mask below keeps the number to six digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
  return text;
}

std::string_view KindName(SymbolKind kind) { return kind == SymbolKind::kMarker ? "marker" : "text"; }

void AppendSymbolName(std::string& out, const PlacedSymbol& symbol) {
  // An empty text counts as none, so a name is never blank.
  if (symbol.text && !symbol.text->empty()) {
    AppendXmlText(out, common::Latin1ToUtf8(*symbol.text));
  } else {
    out += std::string(kSymbolSectionPrefix) + std::to_string(symbol.number);
  }
}

std::string SymbolDescription(const PlacedSymbol& symbol) {
  std::string text(KindName(symbol.kind));
  if (!symbol.colour_code) return text + ", no colour";
  text += ", colour " + std::to_string(*symbol.colour_code);
  if (const ColourCode* colour = ColourOf(symbol.colour_code))
    text += " " + std::string(colour->name) + " " + RgbText(colour->rgb);
  return text;
}

}  // namespace daviderez
