#include "daviderez/core/overlay_export.h"

#include <cstdio>

#include "daviderez/core/overlay_format.h"
#include "daviderez/core/utf8_text.h"

namespace daviderez {
namespace {

using common::Status;

// A white dot that map programs tint in the style's colour.
constexpr std::string_view kKmlDotIcon = "http://maps.google.com/mapfiles/kml/shapes/shaded_dot.png";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

const ColourCode* ColourOf(const std::optional<int32_t>& code) {
  if (!code) return nullptr;
  for (const ColourCode& colour : kColourCodes)
    if (colour.code == *code) return &colour;
  return nullptr;
}

std::string RgbText(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
  return text;
}

// KML writes colours as alpha, blue, green, red.
std::string KmlColour(uint32_t rgb) {
  char text[9];
  std::snprintf(text, sizeof text, "ff%02x%02x%02x", static_cast<unsigned>(rgb & 0xFF),
                static_cast<unsigned>((rgb >> 8) & 0xFF), static_cast<unsigned>((rgb >> 16) & 0xFF));
  return text;
}

std::string_view KindName(SymbolKind kind) { return kind == SymbolKind::kMarker ? "marker" : "text"; }

// A KML placemark's or GPX waypoint's name: its words, or "Symbol 12".
void AppendName(std::string& out, const PlacedSymbol& symbol) {
  if (symbol.text && !symbol.text->empty()) {
    AppendXmlText(out, Latin1ToUtf8(*symbol.text));
  } else {
    out += std::string(kSymbolSectionPrefix) + std::to_string(symbol.number);
  }
}


// "marker, colour 3 blue #0000FF"; "text, colour 12" for a code outside the
// table; "marker, no colour" without one.
std::string Description(const PlacedSymbol& symbol) {
  std::string text(KindName(symbol.kind));
  if (!symbol.colour_code) return text + ", no colour";
  text += ", colour " + std::to_string(*symbol.colour_code);
  if (const ColourCode* colour = ColourOf(symbol.colour_code))
    text += " " + std::string(colour->name) + " " + RgbText(colour->rgb);
  return text;
}

// The KML style of a symbol: "marker-3", "text-x" for a colour not in the table.
std::string KmlStyleId(const PlacedSymbol& symbol) {
  const ColourCode* colour = ColourOf(symbol.colour_code);
  return std::string(KindName(symbol.kind)) + "-" +
         (colour ? std::to_string(colour->code) : std::string("x"));
}

void AppendKmlStyles(std::string& out) {
  auto styles = [&out](const std::string& suffix, const std::string& colour) {
    std::string colour_element = colour.empty() ? "" : "<color>" + colour + "</color>";
    out += "<Style id=\"marker-" + suffix + "\"><IconStyle>" + colour_element + "<Icon><href>" +
           std::string(kKmlDotIcon) +
           "</href></Icon></IconStyle><LabelStyle><scale>0</scale></LabelStyle></Style>\n";
    out += "<Style id=\"text-" + suffix +
           "\"><IconStyle><scale>0</scale></IconStyle><LabelStyle>" + colour_element +
           "</LabelStyle></Style>\n";
  };
  for (const ColourCode& colour : kColourCodes) styles(std::to_string(colour.code), KmlColour(colour.rgb));
  styles("x", "");
}

}  // namespace

std::optional<ExportFormat> ExportFormatNamed(std::string_view name) {
  if (name == "geojson") return ExportFormat::kGeoJson;
  if (name == "kml") return ExportFormat::kKml;
  if (name == "gpx") return ExportFormat::kGpx;
  return std::nullopt;
}

std::string_view ExportExtension(ExportFormat format) {
  switch (format) {
    case ExportFormat::kGeoJson: return ".geojson";
    case ExportFormat::kKml: return ".kml";
    case ExportFormat::kGpx: return ".gpx";
  }
  return "";
}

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

void AppendXmlText(std::string& out, std::string_view utf8) {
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

Status OverlayExportWriter::Open(const std::string& path) {
  Status opened = file_.Open(path);
  if (!opened.ok()) return opened;
  symbols_written_ = 0;
  first_feature_ = true;
  switch (format_) {
    case ExportFormat::kGeoJson:
      text_ = "{\"type\":\"FeatureCollection\",\"features\":[\n";
      break;
    case ExportFormat::kKml:
      text_ =
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
          "<Document>\n";
      AppendKmlStyles(text_);
      break;
    case ExportFormat::kGpx:
      text_ =
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<gpx version=\"1.1\" creator=\"daviderez\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
      break;
  }
  return Append();
}

Status OverlayExportWriter::BeginOverlay(std::string_view source_name) {
  const std::string name = FileNameAsUtf8(source_name);
  source_.clear();
  if (format_ == ExportFormat::kGeoJson) {
    AppendJsonString(source_, name);
    return Status::Ok();
  }
  AppendXmlText(source_, name);
  if (format_ != ExportFormat::kKml) return Status::Ok();
  text_ = "<Folder><name>" + source_ + "</name>\n";
  return Append();
}

Status OverlayExportWriter::Write(const PlacedSymbol& symbol) {
  text_.clear();
  switch (format_) {
    case ExportFormat::kGeoJson: {
      if (!first_feature_) text_ += ",\n";
      first_feature_ = false;
      text_ += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[";
      text_ += symbol.longitude + "," + symbol.latitude + "]},\"properties\":{\"kind\":\"";
      text_ += KindName(symbol.kind);
      text_ += "\",\"colour\":";
      if (!symbol.colour_code) {
        text_ += "null";
      } else {
        const ColourCode* colour = ColourOf(symbol.colour_code);
        text_ += "{\"code\":" + std::to_string(*symbol.colour_code) + ",\"rgb\":" +
                 (colour ? "\"" + RgbText(colour->rgb) + "\"" : std::string("null")) + "}";
      }
      text_ += ",\"text\":";
      if (symbol.text) {
        AppendJsonString(text_, Latin1ToUtf8(*symbol.text));
      } else {
        text_ += "null";
      }
      text_ += ",\"size\":" + (symbol.size ? std::to_string(*symbol.size) : std::string("null"));
      text_ += ",\"symbol\":" + std::to_string(symbol.number);
      text_ += ",\"source\":" + source_ + "}}";
      break;
    }
    case ExportFormat::kKml:
      text_ += "<Placemark><name>";
      AppendName(text_, symbol);
      text_ += "</name><description>" + Description(symbol) + "</description><styleUrl>#" +
               KmlStyleId(symbol) + "</styleUrl><Point><coordinates>" + symbol.longitude + "," +
               symbol.latitude + "</coordinates></Point></Placemark>\n";
      break;
    case ExportFormat::kGpx:
      text_ += "<wpt lat=\"" + symbol.latitude + "\" lon=\"" + symbol.longitude + "\"><name>";
      AppendName(text_, symbol);
      text_ += "</name><desc>" + Description(symbol) + "</desc><src>" + source_ + "</src></wpt>\n";
      break;
  }
  Status appended = Append();
  if (appended.ok()) ++symbols_written_;
  return appended;
}

Status OverlayExportWriter::EndOverlay() {
  if (format_ != ExportFormat::kKml) return Status::Ok();
  text_ = "</Folder>\n";
  return Append();
}

Status OverlayExportWriter::Commit() {
  switch (format_) {
    case ExportFormat::kGeoJson: text_ = first_feature_ ? "]}\n" : "\n]}\n"; break;
    case ExportFormat::kKml: text_ = "</Document>\n</kml>\n"; break;
    case ExportFormat::kGpx: text_ = "</gpx>\n"; break;
  }
  Status appended = Append();
  if (!appended.ok()) return appended;
  return file_.Commit();
}

Status OverlayExportWriter::Append() {
  Status appended = file_.Append(text_);
  text_.clear();
  return appended;
}

}  // namespace daviderez
