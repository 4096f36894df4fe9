/*
 * Builds the printed line from the label texts and the state, passing each text through
 * PrintableUtf8 so that the fixed separators are the only other text besides the satellite number.
 */
#include "display/core/print_line.h"

#include <algorithm>

namespace display {

std::string PrintableUtf8(std::string_view latin1) {
  std::string utf8;
  utf8.reserve(latin1.size() + 8);
  for (const char c : latin1) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
      utf8 += '?';
    } else if (code < 0x80) {
      utf8 += c;
    } else {
      // Codes from 0xA0 up need two bytes: the degree sign 0xB0 becomes 0xC2 0xB0.
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return utf8;
}

std::string PrintLine(const ShownTexts& shown, std::string_view state) {
  const int lit = std::clamp(shown.num_sats, 0, kSatelliteBarMaximum);
  return PrintableUtf8(shown.pos_e) + "  " + PrintableUtf8(shown.pos_n) + "  SOG " +
         PrintableUtf8(shown.speed) + "  UTC " + PrintableUtf8(shown.utc) + "  sats " +
         std::to_string(lit) + "  " + PrintableUtf8(state);
}

}  // namespace display
