#include "daviderez/core/geojson_encoder.h"

#include <cstdio>

#include "daviderez/core/export_text.h"
#include "common/core/utf8_text.h"

namespace daviderez {

void AppendJsonString(std::string& out, std::string_view utf8) {
  out.push_back('"');
  for (char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[7];
          std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
          out += escape;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void GeoJsonEncoder::AppendHead(std::string& out) {
  out += "{\"type\":\"FeatureCollection\",\"features\":[\n";
}

void GeoJsonEncoder::AppendOverlayBegin(std::string&, std::string_view source_utf8) {
  source_.clear();
  AppendJsonString(source_, source_utf8);
}

void GeoJsonEncoder::AppendSymbol(std::string& out, const PlacedSymbol& symbol) {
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
    AppendJsonString(out, common::Latin1ToUtf8(*symbol.text));
  } else {
    out += "null";
  }
  out += ",\"size\":" + (symbol.size ? std::to_string(*symbol.size) : std::string("null"));
  out += ",\"symbol\":" + std::to_string(symbol.number);
  out += ",\"source\":" + source_ + "}}";
}

void GeoJsonEncoder::AppendTail(std::string& out) { out += first_feature_ ? "]}\n" : "\n]}\n"; }

}  // namespace daviderez
