/*
 * Builds map styles as text, in QML and in SLD, for two kinds of point layer: one categorised on
 * "class", one on "region". Each style function loops over its classes or regions, gathers the
 * parts that vary, and hands them to QmlDocument or SldDocument, which add the fixed frame. Class
 * colours are looked up by colour code, region colours by position in a table of twelve. Nothing
 * is kept between calls.
 */
#include "daviderez/core/map_style.h"

#include "daviderez/core/coverage_summary.h"
#include "daviderez/core/export_text.h"

namespace daviderez {

namespace {

// A code that ColourOf does not find takes the first table entry's colour, so a class has a colour
// to draw with whatever its code.
uint32_t ClassRgb(int colour_code) {
  const ColourCode* colour = ColourOf(colour_code);
  return colour ? colour->rgb : kColourCodes[0].rgb;
}

// "255,0,0,255", as QML writes a colour.
std::string QmlColour(uint32_t rgb) {
  // Unpacks 0xRRGGBB byte by byte: 0xFF7F00 gives "255,127,0,255". The last number is the alpha,
  // fully opaque.
  return std::to_string((rgb >> 16) & 0xFF) + "," + std::to_string((rgb >> 8) & 0xFF) + "," +
         std::to_string(rgb & 0xFF) + ",255";
}

// Both texts go in unescaped, so pass only text without XML special characters, as QmlMarker does
// with its numbers and fixed words.
std::string QmlOption(std::string_view name, std::string_view value) {
  return "<Option name=\"" + std::string(name) + "\" type=\"QString\" value=\"" +
         std::string(value) + "\"/>";
}

// A round dot of `rgb` with a thin dark rim, so white and yellow stay visible.
std::string QmlMarker(int index, uint32_t rgb, std::string_view size = "2.4") {
  // `index` becomes the symbol's name, and a category finds its symbol by that name. The caller
  // must write the same number into the category's symbol attribute.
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
  text += QmlOption("size", size);
  text += QmlOption("size_unit", "MM");
  text += "</Option></layer></symbol>\n";
  return text;
}

// A style of points categorised on `attribute`, with `labelling` (QML's
// <labeling> element, or empty for none).
std::string QmlDocument(std::string_view attribute, const std::string& categories,
                        const std::string& symbols, std::string_view labelling) {
  // The three blocks are inserted as they are, so text inside them must be escaped already. The
  // labelsEnabled flag follows from whether `labelling` is empty, so the switch and the element
  // cannot disagree.
  return "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n"
         "<qgis version=\"3.22.16\" styleCategories=\"Symbology|Labeling\" labelsEnabled=\"" +
         std::string(labelling.empty() ? "0" : "1") +
         "\">\n<renderer-v2 type=\"categorizedSymbol\" attr=\"" + std::string(attribute) +
         "\" symbollevels=\"0\" enableorderby=\"0\" forceraster=\"0\">\n<categories>\n" +
         categories + "</categories>\n<symbols>\n" + symbols + "</symbols>\n</renderer-v2>\n" +
         std::string(labelling) + "</qgis>\n";
}

// An SLD of one named layer with `rules`.
std::string SldDocument(const std::string& layer, const std::string& rules) {
  // The layer name is escaped here, once for both places it appears, so callers pass it raw.
  // `rules` is finished markup and must not be escaped again.
  std::string name;
  AppendXmlText(name, layer);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<StyledLayerDescriptor version=\"1.1.0\" xmlns=\"http://www.opengis.net/sld\" "
         "xmlns:se=\"http://www.opengis.net/se\" xmlns:ogc=\"http://www.opengis.net/ogc\">\n"
         "<NamedLayer><se:Name>" + name + "</se:Name><UserStyle><se:Name>" + name +
         "</se:Name><se:FeatureTypeStyle>\n" + rules +
         "</se:FeatureTypeStyle></UserStyle></NamedLayer>\n</StyledLayerDescriptor>\n";
}

}  // namespace

// Serves as the category label in QML and as the rule name in SLD, so both styles show the same
// legend wording. The result is plain text; the callers escape it.
std::string ClassLegendText(int colour_class, const Borders& borders, DataSource source) {
  return std::to_string(colour_class) + ": " + ClassValuesText(colour_class, borders, source);
}

std::string ClassStyleQml(const Borders& borders, const ClassColours& colours, DataSource source) {
  std::string categories, symbols;
  // Classes count from 1, while colours and symbols count from 0: class 3 takes colours[2] and
  // symbol "2".
  for (int k = 1; k <= 7; ++k) {
    categories += "<category value=\"" + std::to_string(k) + "\" label=\"";
    AppendXmlText(categories, ClassLegendText(k, borders, source));
    // Colour code 0 hides a class. Its category and symbol are still written, with render="false",
    // so the class stays in the list and the symbol numbers have no gap.
    categories += "\" symbol=\"" + std::to_string(k - 1) + "\" render=\"" +
                  (colours[k - 1] == 0 ? "false" : "true") + "\"/>\n";
    symbols += QmlMarker(k - 1, ClassRgb(colours[k - 1]));
  }
  return QmlDocument("class", categories, symbols, "");
}

std::string ClassStyleSld(const std::string& layer, const Borders& borders,
                          const ClassColours& colours, DataSource source) {
  std::string rules;
  for (int k = 1; k <= 7; ++k) {
    // A hidden class is left out altogether here: a point that matches no rule is not drawn. The
    // remaining rules keep their own class numbers, since the filter compares with k and not with
    // the rule's place.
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
  return SldDocument(layer, rules);
}

namespace {

// Twelve colours that tell neighbouring regions apart on a map.
constexpr uint32_t kRegionColours[] = {0xE41A1C, 0x377EB8, 0x4DAF4A, 0x984EA3, 0xFF7F00, 0xA65628,
                                       0xF781BF, 0x1B9E77, 0xD95F02, 0x7570B3, 0x66A61E, 0xE6AB02};

// The table wraps round: region 12 gets the colour of region 0, and region 13 that of region 1.
uint32_t RegionRgb(size_t index) { return kRegionColours[index % std::size(kRegionColours)]; }

// Each site's label beside it, on a white halo.
constexpr std::string_view kSiteLabelling =
    "<labeling type=\"simple\"><settings calloutType=\"simple\">"
    "<text-style fieldName=\"label\" isExpression=\"0\" fontSize=\"8\" fontSizeUnit=\"Point\" "
    "textColor=\"0,0,0,255\" textOpacity=\"1\" fontFamily=\"DejaVu Sans\">"
    "<text-buffer bufferDraw=\"1\" bufferSize=\"0.7\" bufferSizeUnits=\"MM\" "
    "bufferColor=\"255,255,255,255\" bufferOpacity=\"1\"/></text-style>"
    "<placement placement=\"1\" dist=\"1\" distUnits=\"MM\" quadOffset=\"2\"/>"
    "<rendering drawLabels=\"1\" obstacle=\"1\" scaleVisibility=\"0\"/>"
    "</settings></labeling>\n";

}  // namespace

// A region's place in `regions` decides its colour. Pass the same order to RegionStyleSld, or the
// two styles will colour the same region differently. An empty list gives a style without
// categories, but still with labelling.
std::string RegionStyleQml(const std::vector<std::string>& regions) {
  std::string categories, symbols;
  for (size_t i = 0; i < regions.size(); ++i) {
    categories += "<category value=\"";
    // The value is matched against the field's content, so it must be the region's exact name.
    // Escaping only protects the markup; an XML parser turns it back into the raw name.
    AppendXmlText(categories, regions[i]);
    categories += "\" label=\"";
    AppendXmlText(categories, regions[i]);
    categories += "\" symbol=\"" + std::to_string(i) + "\" render=\"true\"/>\n";
    symbols += QmlMarker(static_cast<int>(i), RegionRgb(i), "3.2");
  }
  return QmlDocument("region", categories, symbols, kSiteLabelling);
}

std::string RegionStyleSld(const std::string& layer, const std::vector<std::string>& regions) {
  std::string rules;
  for (size_t i = 0; i < regions.size(); ++i) {
    // Escaped once and used twice, as the rule's title and as the literal the filter compares
    // with.
    std::string region;
    AppendXmlText(region, regions[i]);
    // Dot and label sit in the same rule, so a site whose region is not in the list gets neither
    // from this style.
    rules += "<se:Rule><se:Name>" + region +
             "</se:Name><ogc:Filter><ogc:PropertyIsEqualTo><ogc:PropertyName>region</ogc:PropertyName>"
             "<ogc:Literal>" + region + "</ogc:Literal></ogc:PropertyIsEqualTo></ogc:Filter>"
             "<se:PointSymbolizer><se:Graphic><se:Mark><se:WellKnownName>circle</se:WellKnownName>"
             "<se:Fill><se:SvgParameter name=\"fill\">" + RgbText(RegionRgb(i)) +
             "</se:SvgParameter></se:Fill></se:Mark><se:Size>9</se:Size></se:Graphic>"
             "</se:PointSymbolizer><se:TextSymbolizer><se:Label><ogc:PropertyName>label"
             "</ogc:PropertyName></se:Label></se:TextSymbolizer></se:Rule>\n";
  }
  return SldDocument(layer, rules);
}

}  // namespace daviderez
