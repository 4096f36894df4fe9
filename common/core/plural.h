#pragma once
// A count with its noun in the right number, for messages in English.

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// "1 site", "0 sites", "2 sites": `count` in decimal, a blank, then `one`
// when the count is 1 and `many` otherwise.
inline std::string CountOf(int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace common
