#pragma once
// Overlay symbols as GeoJSON (RFC 7946): one FeatureCollection, one Point
// feature per symbol, longitude first:
//   {"type":"Feature","geometry":{"type":"Point","coordinates":[9.935168,53.551168]},
//    "properties":{"kind":"marker","colour":{"code":3,"rgb":"#0000FF"},"text":null,
//    "size":16,"symbol":1,"source":"T1 - 26202 - 01.ovl"}}
// "colour" is null without a Col, its "rgb" null for a code outside the
// table; "text" and "size" are null when the symbol has none. Texts are
// UTF-8, escaped by common::AppendJsonString.

#include <string>
#include <string_view>

#include "daviderez/core/export_encoder.h"

namespace daviderez {

class GeoJsonEncoder : public ExportEncoder {
 public:
  void AppendHead(std::string& out) override;
  void AppendOverlayBegin(std::string& out, std::string_view source_utf8) override;
  void AppendSymbol(std::string& out, const PlacedSymbol& symbol) override;
  void AppendOverlayEnd(std::string&) override {}
  void AppendTail(std::string& out) override;

 private:
  std::string source_;         // the current overlay's name as a JSON string
  bool first_feature_ = true;  // no comma before the first feature
};

}  // namespace daviderez
