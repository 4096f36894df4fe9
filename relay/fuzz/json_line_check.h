#pragma once
// What every object the relay's JSON service writes must be, checked in a
// fuzz target: one line ended by CR LF, printable ASCII in front of it
// (strings escaped, bytes above 127 as Latin-1), a valid JSON object with a
// "class". The object comes back parsed for the target's own checks.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace relay::fuzz {

nlohmann::json CheckJsonLine(const std::string& line);

// `text` as a JSON reader sees it after the writer escaped it: every byte
// a Latin-1 character, in UTF-8.
std::string Latin1AsUtf8(std::string_view text);

}  // namespace relay::fuzz
