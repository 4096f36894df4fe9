#pragma once
// What every overlay a converter run leaves must be, checked by the fuzz
// targets: an INI text whose "Overlay" section comes last and counts the
// sections before it, "Symbol 1" to "Symbol N" in order; with
// `numeric_coordinates` each with coordinates that are numbers (a track dot
// keeps the log's text as it stands, number or not, even blank).

#include <filesystem>
#include <string>
#include <vector>

#include "common/core/ini_document.h"
#include "common/core/number_text.h"
#include "common/core/testing/fuzz_check.h"
#include "daviderez/core/overlay_format.h"

namespace daviderez::fuzzing {

inline void CheckOverlay(const std::string& path, bool numeric_coordinates) {
  common::IniDocument overlay;
  FUZZ_CHECK(overlay.Load(path).ok());
  FUZZ_CHECK(overlay.not_ini_reason().empty());
  const std::vector<std::string> names = overlay.SectionNames();
  FUZZ_CHECK(!names.empty() && names.back() == kOverlaySection);
  FUZZ_CHECK(overlay.ReadInteger(kOverlaySection, kSymbolsKey, -1) ==
             static_cast<int32_t>(names.size() - 1));
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    FUZZ_CHECK(names[i] == std::string(kSymbolSectionPrefix) + std::to_string(i + 1));
    for (const char* key : {"XKoord", "YKoord"}) {
      const std::string value = overlay.ReadString(names[i], key, "");
      if (numeric_coordinates) FUZZ_CHECK(common::ParseDecimal(value, '.').has_value());
    }
  }
}

// Checks every *.ovl file of `folder`; returns how many there were.
inline int CheckOverlaysIn(const std::filesystem::path& folder, bool numeric_coordinates) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".ovl") continue;
    CheckOverlay(entry.path().string(), numeric_coordinates);
    ++count;
  }
  return count;
}

}  // namespace daviderez::fuzzing
