#include "daviderez/core/cell_site_list.h"

#include <cerrno>
#include <filesystem>

namespace daviderez {

common::StatusOr<common::IniDocument> LoadCellSiteList(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec))
    return common::Status::NotFound("Cannot open file " + path + ": " + common::ErrnoText(ENOENT));
  common::IniDocument document;
  if (common::Status loaded = common::LoadIniText(document, path); !loaded.ok()) return loaded;
  return document;
}

}  // namespace daviderez
