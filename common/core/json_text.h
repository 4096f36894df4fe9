#pragma once
// JSON text (RFC 8259) at the byte level, where a whole JSON reader is more
// than the job needs: telling which bytes of a text stand inside a string.

namespace common {

// Follows a JSON text byte by byte and tells whether the next byte stands
// inside a string ("...", a backslash escaping the byte after it): from the
// byte after an opening quote through the closing quote. Nothing is
// checked: in any bytes, a '"' outside a string opens one and the next
// unescaped '"' closes it. So in
//   {"a;}":"\";"};
// only the braces, the ':' and the last ';' stand outside.
// Cheap to copy; a default one starts outside any string.
class JsonStringScan {
 public:
  // Whether the byte to come stands inside a string.
  bool InString() const { return in_string_; }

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
