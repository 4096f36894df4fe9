/*
 * Writes the overlays' symbols into the caller's string as one GeoJSON document. The head opens
 * the features array, each symbol adds one object, and the tail closes array and document.
 * AppendOverlayBegin escapes the overlay's name once into source_, which that overlay's symbols
 * then copy, so it must run before them.
 */
#include "daviderez/core/geojson_encoder.h"

#include "common/core/json_text.h"
#include "common/core/utf8_text.h"
#include "daviderez/core/export_text.h"

namespace daviderez {

void GeoJsonEncoder::AppendHead(std::string& out) {
  out += "{\"type\":\"FeatureCollection\",\"features\":[\n";
}

void GeoJsonEncoder::AppendOverlayBegin(std::string&, std::string_view source_utf8) {
  source_.clear();
  common::AppendJsonString(source_, source_utf8, common::JsonTextBytes::kUtf8);
}

void GeoJsonEncoder::AppendSymbol(std::string& out, const PlacedSymbol& symbol) {
  // The comma goes before a feature, not after it: JSON allows no trailing comma, and a symbol
  // cannot tell whether it is the last. The flag carries over from one overlay to the next.
  if (!first_feature_) out += ",\n";
  first_feature_ = false;
  out += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[";
  out += symbol.longitude + "," + symbol.latitude + "]},\"properties\":{\"kind\":\"";
  out += KindName(symbol.kind);
  out += "\",\"colour\":";
  if (!symbol.colour_code) {
    out += "null";
  } else {
    const ColourCode* colour = ColourOf(symbol.colour_code);
    out += "{\"code\":" + std::to_string(*symbol.colour_code) + ",\"rgb\":" +
           (colour ? "\"" + RgbText(colour->rgb) + "\"" : std::string("null")) + "}";
  }
  out += ",\"text\":";
  if (symbol.text) {
    common::AppendJsonString(out, common::Latin1ToUtf8(*symbol.text), common::JsonTextBytes::kUtf8);
  } else {
    out += "null";
  }
  out += ",\"size\":" + (symbol.size ? std::to_string(*symbol.size) : std::string("null"));
  out += ",\"symbol\":" + std::to_string(symbol.number);
  out += ",\"source\":" + source_ + "}}";
}

void GeoJsonEncoder::AppendTail(std::string& out) { out += first_feature_ ? "]}\n" : "\n]}\n"; }

}  // namespace daviderez
