#pragma once
// What IniDocument's lookups see in a file, worked out from the whole file
// at once, apart from the document's own reading: the sections in file
// order, each with its key lines. Tests and the fuzz target compare the
// document against it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/core/number_text.h"

namespace common::testing {

struct SeenSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;  // key, value; trimmed
};

inline std::vector<SeenSection> SectionsSeenIn(std::string_view file) {
  auto trim = [](std::string_view text) { return TrimControl(text); };
  if (file.substr(0, 3) == "\xEF\xBB\xBF") file.remove_prefix(3);
  std::vector<SeenSection> sections;
  size_t begin = 0;
  while (begin < file.size()) {
    size_t end = file.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = trim(file.substr(begin, end - begin));
    begin = end + (file.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      sections.push_back({std::string(trim(line.substr(1, line.size() - 2))), {}});
    } else if (!sections.empty()) {
      size_t eq = line.find('=');
      if (eq != std::string_view::npos)
        sections.back().keys.emplace_back(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
  }
  return sections;
}

}  // namespace common::testing
