#pragma once
// What every object the relay's JSON service writes must be, checked in a
// fuzz target: one line ended by CR LF, printable ASCII in front of it
// (strings escaped, bytes above 127 as Latin-1), a valid JSON object with a
// "class". The object comes back parsed for the target's own checks.

#include <algorithm>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/core/testing/fuzz_check.h"

namespace relay::fuzz {

inline nlohmann::json CheckJsonLine(const std::string& line) {
  FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
  const std::string_view body(line.data(), line.size() - 2);
  FUZZ_CHECK(std::ranges::all_of(body, [](char c) { return c >= 0x20 && c <= 0x7e; }));
  FUZZ_CHECK(nlohmann::json::accept(body));
  nlohmann::json object = nlohmann::json::parse(body);
  FUZZ_CHECK(object.is_object() && object.contains("class") && object["class"].is_string());
  return object;
}

// `text` as a JSON reader sees it after the writer escaped it: every byte
// a Latin-1 character, in UTF-8.
inline std::string Latin1AsUtf8(std::string_view text) {
  std::string utf8;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xc0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3f));
    }
  }
  return utf8;
}

}  // namespace relay::fuzz
