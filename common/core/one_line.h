#pragma once
// Text from outside (a site id, a label, a key) written into one line of an
// INI file.

#include <string>
#include <string_view>

namespace common {

// Appends `text` to `out` as part of one line: a CR or LF in it would start
// a line of its own, which a reader takes for a new key or section, so each
// becomes a blank. Linear in the text's length.
inline void AppendOneLine(std::string& out, std::string_view text) {
  const size_t start = out.size();
  out += text;
  if (text.find_first_of("\r\n") == std::string_view::npos) return;
  for (size_t i = start; i < out.size(); ++i)
    if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
}

}  // namespace common
