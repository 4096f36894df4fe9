#include "daviderez/core/cell_site_list.h"

#include <utility>

#include "common/core/ini_file.h"

namespace daviderez {

common::Status LoadCellSiteList(common::IniDocument& document, const std::string& path) {
  common::StatusOr<common::IniDocument> list = common::LoadRequiredIniFile(path);
  if (!list.ok()) return list.status();
  document = std::move(*list);
  return common::Status::Ok();
}

}  // namespace daviderez
