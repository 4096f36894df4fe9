/*
 * Builds the one-line text from the label texts and the satellite count, passing the label texts
 * and the state through one control-character filter.
 */
#include "display/core/print_line.h"

#include <algorithm>

#include "common/core/utf8_text.h"

namespace display {

std::string PrintableUtf8(std::string_view latin1) {
  std::string printable(latin1);
  for (char& c : printable) {
    // Where char is signed, the degree sign 0xB0 would be negative and count as below 0x20; as
    // unsigned it is 176 and stays.
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) c = '?';
  }
  return common::Latin1ToUtf8(printable);
}

std::string PrintLine(const ShownTexts& shown, std::string_view state) {
  const int lit = std::clamp(shown.num_sats, 0, kSatelliteBarMaximum);
  return PrintableUtf8(shown.pos_e) + "  " + PrintableUtf8(shown.pos_n) + "  SOG " +
         PrintableUtf8(shown.speed) + "  UTC " + PrintableUtf8(shown.utc) + "  sats " +
         std::to_string(lit) + "  " + PrintableUtf8(state);
}

}  // namespace display
