#pragma once
// The cell-site list: an INI file, one section per site, read by the
// cell-site conversion and by the duplicate-coordinate check.
//
//   [ABC0012345]               the site id; characters 1-3 are the region,
//   CellA=35700005940000       6-9 the short id; CellA/B/C hold up to three
//   CellB=3570100 594050       cells: easting (7 chars, zone included) then
//                              northing (7 chars), blanks allowed in front

#include <string>
#include <string_view>

#include "common/core/ini_document.h"
#include "common/core/status.h"

namespace daviderez {

// The keys of a site's cells, in the order they are read.
inline constexpr std::string_view kCellKeys[3] = {"CellA", "CellB", "CellC"};

// Where the list is looked for unless another is chosen.
inline constexpr std::string_view kDefaultCellSiteListPath = "./trace_dozo221.log";

// Loads the list at `path`. A list that is not there is a
// NotFound error ("Cannot open file PATH: No such file or directory"); one that
// cannot be read or is no INI text an IoError (common::LoadRequiredIniFile):
// a run on it would report nothing found where the user chose the wrong file.
common::StatusOr<common::IniDocument> LoadCellSiteList(const std::string& path);

}  // namespace daviderez
