/*
 * Loads the cell-site list as a required INI file, passing document or error back unchanged.
 */
#include "daviderez/core/cell_site_list.h"

#include <utility>

#include "common/core/ini_file.h"

namespace daviderez {

common::StatusOr<common::IniDocument> LoadCellSiteList(const std::string& path) {
  return common::LoadRequiredIniFile(path);
}

}  // namespace daviderez
