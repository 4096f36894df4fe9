#pragma once
// Text from outside (a site id, a label, a key) written into one line of an
// INI file.

#include <string>
#include <string_view>

namespace common {

// Appends `text` to `out` as part of one line: a CR or LF in it would start
// a line of its own, which a reader takes for a new key or section, and a
// NUL would make the whole file no text at all; each becomes a blank.
// Linear in the text's length.
inline void AppendOneLine(std::string& out, std::string_view text) {
  constexpr std::string_view kLineBreakers("\r\n\0", 3);
  const size_t start = out.size();
  out += text;
  if (text.find_first_of(kLineBreakers) == std::string_view::npos) return;
  for (size_t i = start; i < out.size(); ++i)
    if (kLineBreakers.find(out[i]) != std::string_view::npos) out[i] = ' ';
}

}  // namespace common
