#include "daviderez/core/map_style.h"

#include "daviderez/core/coverage_summary.h"
#include "daviderez/core/export_text.h"

namespace daviderez {

namespace {

uint32_t ClassRgb(int colour_code) {
  const ColourCode* colour = ColourOf(colour_code);
  return colour ? colour->rgb : kColourCodes[0].rgb;
}

// "255,0,0,255", as QML writes a colour.
std::string QmlColour(uint32_t rgb) {
  return std::to_string((rgb >> 16) & 0xFF) + "," + std::to_string((rgb >> 8) & 0xFF) + "," +
         std::to_string(rgb & 0xFF) + ",255";
}

std::string QmlOption(std::string_view name, std::string_view value) {
  return "<Option name=\"" + std::string(name) + "\" type=\"QString\" value=\"" +
         std::string(value) + "\"/>";
}

// A round dot of `rgb` with a thin dark rim, so white and yellow stay visible.
std::string QmlMarker(int index, uint32_t rgb) {
  std::string text = "<symbol type=\"marker\" name=\"" + std::to_string(index) +
                     "\" alpha=\"1\" clip_to_extent=\"1\" force_rhr=\"0\">"
                     "<layer class=\"SimpleMarker\" enabled=\"1\" pass=\"0\" locked=\"0\">"
                     "<Option type=\"Map\">";
  text += QmlOption("color", QmlColour(rgb));
  text += QmlOption("name", "circle");
  text += QmlOption("outline_color", "35,35,35,255");
  text += QmlOption("outline_style", "solid");
  text += QmlOption("outline_width", "0.2");
  text += QmlOption("outline_width_unit", "MM");
  text += QmlOption("size", "2.4");
  text += QmlOption("size_unit", "MM");
  text += "</Option></layer></symbol>\n";
  return text;
}

}  // namespace

std::string ClassLegendText(int colour_class, const Borders& borders, DataSource source) {
  return std::to_string(colour_class) + ": " + ClassValuesText(colour_class, borders, source);
}

std::string ClassStyleQml(const Borders& borders, const ClassColours& colours, DataSource source) {
  std::string categories, symbols;
  for (int k = 1; k <= 7; ++k) {
    categories += "<category value=\"" + std::to_string(k) + "\" label=\"";
    AppendXmlText(categories, ClassLegendText(k, borders, source));
    categories += "\" symbol=\"" + std::to_string(k - 1) + "\" render=\"" +
                  (colours[k - 1] == 0 ? "false" : "true") + "\"/>\n";
    symbols += QmlMarker(k - 1, ClassRgb(colours[k - 1]));
  }
  return "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n"
         "<qgis version=\"3.22.16\" styleCategories=\"Symbology\">\n"
         "<renderer-v2 type=\"categorizedSymbol\" attr=\"class\" symbollevels=\"0\" "
         "enableorderby=\"0\" forceraster=\"0\">\n<categories>\n" +
         categories + "</categories>\n<symbols>\n" + symbols +
         "</symbols>\n</renderer-v2>\n</qgis>\n";
}

std::string ClassStyleSld(const std::string& layer, const Borders& borders,
                          const ClassColours& colours, DataSource source) {
  std::string rules;
  for (int k = 1; k <= 7; ++k) {
    if (colours[k - 1] == 0) continue;
    rules += "<se:Rule><se:Name>";
    AppendXmlText(rules, ClassLegendText(k, borders, source));
    rules += "</se:Name><ogc:Filter><ogc:PropertyIsEqualTo><ogc:PropertyName>class</ogc:PropertyName>"
             "<ogc:Literal>" + std::to_string(k) +
             "</ogc:Literal></ogc:PropertyIsEqualTo></ogc:Filter>"
             "<se:PointSymbolizer><se:Graphic><se:Mark><se:WellKnownName>circle</se:WellKnownName>"
             "<se:Fill><se:SvgParameter name=\"fill\">" + RgbText(ClassRgb(colours[k - 1])) +
             "</se:SvgParameter></se:Fill><se:Stroke><se:SvgParameter name=\"stroke\">#232323"
             "</se:SvgParameter></se:Stroke></se:Mark><se:Size>7</se:Size></se:Graphic>"
             "</se:PointSymbolizer></se:Rule>\n";
  }
  std::string name;
  AppendXmlText(name, layer);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<StyledLayerDescriptor version=\"1.1.0\" xmlns=\"http://www.opengis.net/sld\" "
         "xmlns:se=\"http://www.opengis.net/se\" xmlns:ogc=\"http://www.opengis.net/ogc\">\n"
         "<NamedLayer><se:Name>" + name + "</se:Name><UserStyle><se:Name>" + name +
         "</se:Name><se:FeatureTypeStyle>\n" + rules +
         "</se:FeatureTypeStyle></UserStyle></NamedLayer>\n</StyledLayerDescriptor>\n";
}

}  // namespace daviderez
