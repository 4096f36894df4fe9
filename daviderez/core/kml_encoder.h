#pragma once
// Overlay symbols as KML 2.2: a Document with two shared styles per colour
// code (a marker's dot icon tinted in the code's colour with no label; a
// text's label in that colour with no icon) and two for codes outside the
// table, then one Folder per overlay, named as it, with a Placemark per
// symbol: markers named "Symbol N", texts by their words.
//   <Placemark><name>Symbol 1</name><description>marker, colour 3 blue #0000FF</description>
//   <styleUrl>#marker-3</styleUrl><Point><coordinates>9.935168,53.551168</coordinates></Point></Placemark>

#include <string>
#include <string_view>

#include "daviderez/core/export_encoder.h"

namespace daviderez {

class KmlEncoder : public ExportEncoder {
 public:
  void AppendHead(std::string& out) override;
  void AppendOverlayBegin(std::string& out, std::string_view source_utf8) override;
  void AppendSymbol(std::string& out, const PlacedSymbol& symbol) override;
  void AppendOverlayEnd(std::string& out) override;
  void AppendTail(std::string& out) override;
};

}  // namespace daviderez
