/*
 * Checks that the list exists before the INI reader gets it; an empty path or a failed lookup also
 * ends as NotFound.
 */
#include "daviderez/core/cell_site_list.h"

#include <cerrno>
#include <filesystem>

namespace daviderez {

common::Status LoadCellSiteList(common::IniDocument& document, const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec))
    return common::Status::NotFound("Cannot open file " + path + ": " + common::ErrnoText(ENOENT));
  return common::LoadIniText(document, path);
}

}  // namespace daviderez
