/*
 * Builds a KML document by appending text. The head defines all shared styles up front, and each
 * symbol then refers to one of them by an id computed from its kind and colour. Overlays become
 * folders, so each begin needs its matching end before the next overlay or the tail, or the
 * elements do not nest.
 */
#include "daviderez/core/kml_encoder.h"

#include <cstdio>

#include "daviderez/core/export_text.h"

namespace daviderez {
namespace {

// A white dot that map programs tint in the style's colour.
constexpr std::string_view kDotIcon = "http://maps.google.com/mapfiles/kml/shapes/shaded_dot.png";

// KML writes colours as alpha, blue, green, red.
std::string KmlColour(uint32_t rgb) {
  // Eight hex digits and the terminator.
  char text[9];
  // The lowest byte, blue, comes first: 0x0000FF gives "ffff0000", opaque blue.
  std::snprintf(text, sizeof text, "ff%02x%02x%02x", static_cast<unsigned>(rgb & 0xFF),
                static_cast<unsigned>((rgb >> 8) & 0xFF), static_cast<unsigned>((rgb >> 16) & 0xFF));
  return text;
}

// The style of a symbol: "marker-3", "text-x" for a colour not in the table.
std::string StyleId(const PlacedSymbol& symbol) {
  // A symbol without a code and one with a code outside the table both get nullptr here, and so
  // share the "x" style.
  const ColourCode* colour = ColourOf(symbol.colour_code);
  return std::string(KindName(symbol.kind)) + "-" +
         (colour ? std::to_string(colour->code) : std::string("x"));
}

void AppendStyles(std::string& out) {
  // Writes the marker and text style for one suffix. The ids must match what StyleId returns, or a
  // placemark would point to a style that does not exist.
  auto styles = [&out](const std::string& suffix, const std::string& colour) {
    // An empty colour leaves the element out, so the viewer's default colour applies.
    std::string colour_element = colour.empty() ? "" : "<color>" + colour + "</color>";
    out += "<Style id=\"marker-" + suffix + "\"><IconStyle>" + colour_element + "<Icon><href>" +
           std::string(kDotIcon) +
           "</href></Icon></IconStyle><LabelStyle><scale>0</scale></LabelStyle></Style>\n";
    out += "<Style id=\"text-" + suffix +
           "\"><IconStyle><scale>0</scale></IconStyle><LabelStyle>" + colour_element +
           "</LabelStyle></Style>\n";
  };
  for (const ColourCode& colour : kColourCodes) styles(std::to_string(colour.code), KmlColour(colour.rgb));
  styles("x", "");
}

}  // namespace

void KmlEncoder::AppendHead(std::string& out) {
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
      "<Document>\n";
  AppendStyles(out);
}

void KmlEncoder::AppendOverlayBegin(std::string& out, std::string_view source_utf8) {
  out += "<Folder><name>";
  AppendXmlText(out, source_utf8);
  out += "</name>\n";
}

void KmlEncoder::AppendSymbol(std::string& out, const PlacedSymbol& symbol) {
  out += "<Placemark><name>";
  AppendSymbolName(out, symbol);
  out += "</name><description>" + SymbolDescription(symbol) + "</description><styleUrl>#" +
         StyleId(symbol) + "</styleUrl><Point><coordinates>" + symbol.longitude + "," +
         symbol.latitude + "</coordinates></Point></Placemark>\n";
}

void KmlEncoder::AppendOverlayEnd(std::string& out) { out += "</Folder>\n"; }

void KmlEncoder::AppendTail(std::string& out) { out += "</Document>\n</kml>\n"; }

}  // namespace daviderez
