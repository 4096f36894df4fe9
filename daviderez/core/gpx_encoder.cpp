/*
 * Builds a GPX document by appending text, one line per waypoint. The start of an overlay writes
 * nothing: it stores the escaped name, which every waypoint up to the next overlay then repeats.
 */
#include "daviderez/core/gpx_encoder.h"

#include "daviderez/core/export_text.h"

namespace daviderez {

void GpxEncoder::AppendHead(std::string& out) {
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"daviderez\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
}

void GpxEncoder::AppendOverlayBegin(std::string&, std::string_view source_utf8) {
  // AppendXmlText only appends, so without this the names of earlier overlays would pile up.
  source_.clear();
  AppendXmlText(source_, source_utf8);
}

void GpxEncoder::AppendSymbol(std::string& out, const PlacedSymbol& symbol) {
  out += "<wpt lat=\"" + symbol.latitude + "\" lon=\"" + symbol.longitude + "\"><name>";
  AppendSymbolName(out, symbol);
  out += "</name><desc>" + SymbolDescription(symbol) + "</desc><src>" + source_ + "</src></wpt>\n";
}

void GpxEncoder::AppendTail(std::string& out) { out += "</gpx>\n"; }

}  // namespace daviderez
