// Fuzz target: a cell-site list through the whole cell-site conversion, in
// a scratch folder. Input: byte 0 the options (mode, label with the whole
// id, colour), then the list. Properties: the run succeeds unless the list
// is no INI text, which is refused before anything is written, and every
// overlay it leaves is whole (overlay_check.h): a hand-edited list can make
// no file that the viewer could not load, nor a coordinate that is no number.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "common/core/ini_document.h"
#include "common/core/testing/fuzz_check.h"
#include "common/core/testing/fuzz_folder.h"
#include "daviderez/core/site_conversion.h"
#include "daviderez/fuzz/overlay_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::filesystem::path folder = common::testing::EmptyFuzzFolder("sites");
  const std::filesystem::path list = folder / "trace_dozo221.log";
  std::ofstream(list, std::ios::binary)
      << std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);

  daviderez::SiteConversionSettings settings;
  settings.source_path = list.string();
  settings.target_path = (folder / "viagovl.ovl").string();
  settings.mode = data[0] & 3;
  settings.with_id = data[0] & 4;
  settings.colour_index = (data[0] >> 3) % 6;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);  // the recount covers the working folder
  const daviderez::SiteConversionResult result =
      daviderez::RunSiteConversion(settings, {});
  std::filesystem::current_path(previous);
  common::IniDocument input;
  FUZZ_CHECK(input.Load(list.string()).ok());
  FUZZ_CHECK(result.status.ok() == input.not_ini_reason().empty());
  if (!result.status.ok()) FUZZ_CHECK(!std::filesystem::exists(settings.target_path));
  FUZZ_CHECK(result.warnings.empty());
  daviderez::fuzzing::CheckOverlaysIn(folder, /*numeric_coordinates=*/true);
  return 0;
}
