/*
 * Writes a text as a quoted JSON string in one pass, copying or escaping each byte by itself,
 * without decoding UTF-8.
 */
#include "common/core/json_text.h"

namespace common {

void AppendJsonString(std::string& out, std::string_view text, JsonTextBytes bytes) {
  const bool ascii = bytes == JsonTextBytes::kLatin1AsAscii;
  const char* const hex = ascii ? "0123456789abcdef" : "0123456789ABCDEF";
  out += '"';
  for (const char c : text) {
    // Unsigned, as a plain char may be negative from 0x80 on and would pass for a control byte
    // below.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (!ascii && (c == '\t' || c == '\n' || c == '\r')) {
      out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
    } else if (byte < 0x20 || (ascii && byte > 0x7e)) {
      // Latin-1 is the first 256 code points, so the byte is the number.
      out += "\\u00";
      // 0xe9 gives hex[14] and hex[9], "e9".
      out += hex[byte >> 4];
      out += hex[byte & 0xf];
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace common
