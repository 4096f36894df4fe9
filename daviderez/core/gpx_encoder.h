#pragma once
// Overlay symbols as GPX 1.1: a waypoint per symbol, named by its text or
// "Symbol N", with kind and colour in <desc> and the overlay's name in <src>:
//   <wpt lat="53.551168" lon="9.935168"><name>Symbol 1</name>
//   <desc>marker, colour 3 blue #0000FF</desc><src>T1 - 26202 - 01.ovl</src></wpt>

#include <string>
#include <string_view>

#include "daviderez/core/export_encoder.h"

namespace daviderez {

class GpxEncoder : public ExportEncoder {
 public:
  void AppendHead(std::string& out) override;
  void AppendOverlayBegin(std::string& out, std::string_view source_utf8) override;
  void AppendSymbol(std::string& out, const PlacedSymbol& symbol) override;
  void AppendOverlayEnd(std::string&) override {}
  void AppendTail(std::string& out) override;

 private:
  std::string source_;  // the current overlay's name as XML text
};

}  // namespace daviderez
