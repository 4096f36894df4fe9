#pragma once
// What every object the relay's JSON service writes must be, checked in a
// fuzz target: one line ended by CR LF, printable ASCII in front of it
// (strings escaped, bytes above 127 as Latin-1), a valid JSON object with a
// "class". The object comes back parsed for the target's own checks.

#include <string>

#include <nlohmann/json.hpp>

namespace relay::fuzz {

nlohmann::json CheckJsonLine(const std::string& line);

}  // namespace relay::fuzz
