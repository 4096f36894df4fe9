#pragma once
// What IniDocument saves for a file it loaded, worked out from the whole
// file at once, apart from the document's own reading. Tests and the fuzz
// target compare the document against it.

#include <string>
#include <string_view>

#include "common/core/number_text.h"

namespace common::testing {

inline std::string SavedFormOf(std::string_view file) {
  auto trim = [](std::string_view text) { return TrimControl(text); };
  std::string saved;
  bool in_section = false;
  size_t begin = 0;
  while (begin < file.size()) {
    size_t end = file.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = trim(file.substr(begin, end - begin));
    begin = end + (file.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      if (in_section) saved += "\r\n";
      in_section = true;
      std::string name(trim(line.substr(1, line.size() - 2)));
      for (char& c : name)
        if (c == '\0') c = ' ';
      saved += "[" + name + "]\r\n";
    } else if (in_section) {
      size_t eq = line.find('=');
      if (eq == std::string_view::npos) {
        saved += line;
      } else {
        saved += trim(line.substr(0, eq));
        saved += '=';
        saved += trim(line.substr(eq + 1));
      }
      saved += "\r\n";
    }
  }
  if (in_section) saved += "\r\n";
  return saved;
}

}  // namespace common::testing
