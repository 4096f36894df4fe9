/*
 * Turns settings text into a port or host address, or nullopt when its form is wrong. Both
 * functions trim first, then check characters.
 */
#include "common/relay_link/port_address.h"

#include <algorithm>

#include "common/core/number_text.h"

namespace relay_link {
namespace {

bool IsHostCharacter(char c) {
  return common::IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
         c == '-' || c == '_' || c == ':' || c == '%';
}

}  // namespace

std::optional<uint16_t> ParsePortNumber(std::string_view text) {
  text = common::TrimControl(text);
  // Digits are checked before parsing so that "+80" is refused; 99999999999 passes here but does
  // not fit an int32.
  if (!common::AllDigits(text)) return std::nullopt;
  const std::optional<int32_t> port = common::ParseInt32(text);
  if (!port || *port < 1 || *port > 65535) return std::nullopt;
  return static_cast<uint16_t>(*port);
}

std::optional<std::string> ParseHostAddress(std::string_view text) {
  text = common::TrimControl(text);
  // Brackets come off only as a pair, and "[]" leaves an empty text, which is refused below.
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  }
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsHostCharacter)) {
    return std::nullopt;
  }
  // An IPv6 address has two colons at least; one is a port that does not
  // belong here ("gps.local:2947").
  if (std::count(text.begin(), text.end(), ':') == 1) return std::nullopt;
  return std::string(text);
}

}  // namespace relay_link
