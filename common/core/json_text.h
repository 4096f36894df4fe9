#pragma once
// JSON text (RFC 8259) at the byte level: strings written for the suite's
// own writers, and telling which bytes of a text stand inside a string
// where a whole JSON reader is more than the job needs.

#include <string>
#include <string_view>

namespace common {

// What the bytes of a text are, and so how it is written as a JSON string.
enum class JsonTextBytes {
  // UTF-8, kept as it is (the exports). Escaped: '"' and '\', tab, LF and
  // CR as \t, \n and \r, the other bytes below 0x20 as \u00XX (capitals).
  kUtf8,
  // 8-bit text, read as Latin-1, written in printable ASCII alone (the
  // relay's JSON service). Escaped: '"' and '\', and every byte outside
  // 0x20..0x7E as \u00xx (small letters), so a byte above 127 is the
  // character of that number: "\xe9t\xe9" is "\u00e9t\u00e9".
  kLatin1AsAscii,
};

// Appends `text` to `out` as a JSON string, quotes included. Every text
// gives valid JSON, provided a kUtf8 one is valid UTF-8. Linear in its size.
void AppendJsonString(std::string& out, std::string_view text, JsonTextBytes bytes);

// Follows a JSON text byte by byte and tells whether the next byte stands
// inside a string ("...", a backslash escaping the byte after it): from the
// byte after an opening quote through the closing quote. Nothing is
// checked: in any bytes, a '"' outside a string opens one and the next
// unescaped '"' closes it. So in
//   {"a;}":"\";"};
// only the braces, the ':', the two opening quotes and the last ';' stand
// outside.
// Cheap to copy; a default one starts outside any string.
class JsonStringScan {
 public:
  // Whether the byte to come stands inside a string.
  bool in_string() const { return in_string_; }

  // Takes the next byte of the text.
  void Take(char c) {
    if (!in_string_) {
      in_string_ = c == '"';
    } else if (escaped_) {
      escaped_ = false;
    } else if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      in_string_ = false;
    }
  }

 private:
  bool in_string_ = false;
  bool escaped_ = false;  // the byte before was a '\' inside a string
};

}  // namespace common
