/*
 * Checks the line end, then the bytes in front of it, then the JSON they hold, and returns the
 * parsed object.
 */
#include "relay/fuzz/json_line_check.h"

#include <algorithm>
#include <string_view>

#include "common/core/testing/fuzz_check.h"

namespace relay::fuzz {

nlohmann::json CheckJsonLine(const std::string& line) {
  FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
  const std::string_view body(line.data(), line.size() - 2);
  FUZZ_CHECK(std::ranges::all_of(body, [](char c) { return c >= 0x20 && c <= 0x7e; }));
  // With exceptions off, a parse error yields a discarded value, which the next check catches.
  nlohmann::json object = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  FUZZ_CHECK(!object.is_discarded());
  FUZZ_CHECK(object.is_object() && object.contains("class") && object["class"].is_string());
  return object;
}

}  // namespace relay::fuzz
