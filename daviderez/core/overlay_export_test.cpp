/*
 * Checks XML escaping, the format names, and exports against literal text. Export() goes through
 * one full order of calls, from Open to Commit, with the same two symbols whatever the format, so
 * the GeoJSON, KML and GPX tests differ only in the text they expect. The last two tests drive the
 * writer themselves: one commits with no overlay begun, the other aborts after a write. The files
 * they write go into the fixture's temporary folder.
 */
#include "daviderez/core/overlay_export.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/core/testing/temp_folder.h"
#include "daviderez/core/export_text.h"
#include "daviderez/core/geojson_encoder.h"

namespace daviderez {
namespace {

using common::Status;
using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;

// Input counts as plain text, never as markup, so "&amp;" is escaped once more. Control bytes that
// XML 1.0 forbids come out as U+FFFD (EF BF BD), while tab and 0x7F pass unchanged.
TEST(ExportTextTest, XmlTextEscapesMarkupAndDropsWhatXmlCannotHold) {
  struct Case {
    std::string text;
    std::string xml;
  } cases[] = {
      {"plain", "plain"},
      {"a & b <c> \"d\" 'e'", "a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;"},
      {"&amp;", "&amp;amp;"},
      {"tab\there", "tab\there"},
      {"bell\x07!", "bell\xEF\xBF\xBD!"},
      {"\x1F\x7F", "\xEF\xBF\xBD\x7F"},
      {"\xC3\xA4", "\xC3\xA4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    std::string out;
    AppendXmlText(out, c.text);
    EXPECT_EQ(out, c.xml);
  }
}

TEST(ExportFormatTest, NamesAndEndings) {
  EXPECT_EQ(ExportFormatNamed("geojson"), ExportFormat::kGeoJson);
  EXPECT_EQ(ExportFormatNamed("kml"), ExportFormat::kKml);
  EXPECT_EQ(ExportFormatNamed("gpx"), ExportFormat::kGpx);
  // The match is exact: neither another letter case nor a shortened name is accepted.
  for (const char* name : {"", "GPX", "json", "kmz"}) EXPECT_EQ(ExportFormatNamed(name), std::nullopt) << name;
  EXPECT_EQ(ExportExtension(ExportFormat::kGeoJson), ".geojson");
}

// Two symbols of one overlay, as each format writes them.
class OverlayExportWriterTest : public ::testing::Test {
 protected:
  // The two symbols cover opposite cases: colour 3 is in kColourCodes and 42 is not, the marker
  // has a size but no text, and the text symbol has a text but no size.
  std::string Export(ExportFormat format) {
    PlacedSymbol dot;
    dot.number = 1;
    dot.kind = SymbolKind::kMarker;
    dot.colour_code = 3;
    dot.size = 16;
    dot.longitude = "9.935168";
    dot.latitude = "53.551168";
    PlacedSymbol text;
    text.number = 12;
    text.kind = SymbolKind::kText;
    text.colour_code = 42;
    // FC alone is not valid UTF-8, so it is read as Latin-1 and comes out as C3 BC. The quotes
    // need escaping in JSON and XML, "&" and the angle brackets only in XML.
    text.text = "M\xFC & \"<x>\"";
    text.longitude = "-0.5";
    text.latitude = "7";
    OverlayExportWriter writer(format);
    const std::string path = folder_.File("out");
    EXPECT_TRUE(writer.Open(path).ok());
    EXPECT_TRUE(writer.BeginOverlay("a \xE4.ovl").ok());
    EXPECT_TRUE(writer.Write(dot).ok());
    EXPECT_TRUE(writer.Write(text).ok());
    EXPECT_TRUE(writer.EndOverlay().ok());
    EXPECT_TRUE(writer.Commit().ok());
    EXPECT_EQ(writer.symbols_written(), 2);
    return ReadBytes(path);
  }

  TempFolder folder_;
};

TEST_F(OverlayExportWriterTest, GeoJsonFeatures) {
  // What a symbol lacks is written as null, not left out. A comma stands between the features but
  // not after the last one.
  EXPECT_EQ(Export(ExportFormat::kGeoJson),
            "{\"type\":\"FeatureCollection\",\"features\":[\n"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[9.935168,53.551168]},"
            "\"properties\":{\"kind\":\"marker\",\"colour\":{\"code\":3,\"rgb\":\"#0000FF\"},\"text\":null,"
            "\"size\":16,\"symbol\":1,\"source\":\"a \xC3\xA4.ovl\"}},\n"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[-0.5,7]},"
            "\"properties\":{\"kind\":\"text\",\"colour\":{\"code\":42,\"rgb\":null},"
            "\"text\":\"M\xC3\xBC & \\\"<x>\\\"\",\"size\":null,\"symbol\":12,\"source\":\"a \xC3\xA4.ovl\"}}\n"
            "]}\n");
}

TEST_F(OverlayExportWriterTest, KmlPlacemarksInAFolderPerOverlay) {
  std::string kml = Export(ExportFormat::kKml);
  // KML orders colour bytes alpha, blue, green, red, so blue, #0000FF, becomes ffff0000 and red
  // becomes ff0000ff.
  EXPECT_NE(kml.find("<Style id=\"marker-3\"><IconStyle><color>ffff0000</color>"), std::string::npos);
  EXPECT_NE(kml.find("<Style id=\"text-1\"><IconStyle><scale>0</scale></IconStyle><LabelStyle>"
                     "<color>ff0000ff</color></LabelStyle></Style>"),
            std::string::npos);
  // Colour 42 has no table entry, so its description gives the bare number and its style is the
  // shared "#text-x". The marker has no text and is named by its number instead.
  EXPECT_NE(kml.find("<Folder><name>a \xC3\xA4.ovl</name>\n"
                     "<Placemark><name>Symbol 1</name><description>marker, colour 3 blue #0000FF"
                     "</description><styleUrl>#marker-3</styleUrl><Point><coordinates>9.935168,53.551168"
                     "</coordinates></Point></Placemark>\n"
                     "<Placemark><name>M\xC3\xBC &amp; &quot;&lt;x&gt;&quot;</name><description>text, colour 42"
                     "</description><styleUrl>#text-x</styleUrl><Point><coordinates>-0.5,7</coordinates>"
                     "</Point></Placemark>\n</Folder>\n</Document>\n</kml>\n"),
            std::string::npos)
      << kml;
}

TEST_F(OverlayExportWriterTest, GpxWaypoints) {
  // Latitude comes first here, whereas GeoJSON and KML put longitude first.
  EXPECT_EQ(Export(ExportFormat::kGpx),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx version=\"1.1\" creator=\"daviderez\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
            "<wpt lat=\"53.551168\" lon=\"9.935168\"><name>Symbol 1</name>"
            "<desc>marker, colour 3 blue #0000FF</desc><src>a \xC3\xA4.ovl</src></wpt>\n"
            "<wpt lat=\"7\" lon=\"-0.5\"><name>M\xC3\xBC &amp; &quot;&lt;x&gt;&quot;</name>"
            "<desc>text, colour 42</desc><src>a \xC3\xA4.ovl</src></wpt>\n"
            "</gpx>\n");
}

TEST_F(OverlayExportWriterTest, NothingToExportIsStillAWholeFile) {
  struct Case {
    ExportFormat format;
    std::string ending;
  } cases[] = {
      {ExportFormat::kGeoJson, "{\"type\":\"FeatureCollection\",\"features\":[\n]}\n"},
      {ExportFormat::kKml, "</Style>\n</Document>\n</kml>\n"},
      {ExportFormat::kGpx, "xmlns=\"http://www.topografix.com/GPX/1/1\">\n</gpx>\n"},
  };
  // The formats share one path, so from the second case on Commit also has to replace an existing
  // file.
  const std::string path = folder_.File("empty");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    OverlayExportWriter writer(c.format);
    ASSERT_TRUE(writer.Open(path).ok());
    ASSERT_TRUE(writer.Commit().ok());
    std::string text = ReadBytes(path);
    // Stops the test before the subtraction below could wrap around and make substr throw.
    ASSERT_GE(text.size(), c.ending.size());
    EXPECT_EQ(text.substr(text.size() - c.ending.size()), c.ending);
  }
}

TEST_F(OverlayExportWriterTest, TargetStaysAsItWasUntilCommit) {
  const std::string path = folder_.File("kept.gpx");
  WriteBytes(path, "old");
  OverlayExportWriter writer(ExportFormat::kGpx);
  ASSERT_TRUE(writer.Open(path).ok());
  PlacedSymbol dot;
  dot.longitude = dot.latitude = "1";
  ASSERT_TRUE(writer.Write(dot).ok());
  EXPECT_EQ(ReadBytes(path), "old");
  writer.Abort();
  EXPECT_EQ(ReadBytes(path), "old");
  // Only kept.gpx may remain, so Abort must leave no working file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);

  // A folder that cannot take the file fails at once, naming it.
  WriteBytes(folder_.File("file"), "x");
  // "file" is a regular file, so nothing can be created beneath it. The same writer is opened
  // again after Abort.
  Status s = writer.Open(folder_.File("file") + "/out.gpx");
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find(folder_.File("file") + "/out.gpx"), std::string::npos) << s.message();
}

}  // namespace
}  // namespace daviderez
