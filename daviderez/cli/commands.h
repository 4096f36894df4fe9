#pragma once
// The converter's batch commands: "daviderez COMMAND [options]".

#include <span>
#include <string>
#include <string_view>

namespace daviderez::cli {

// Runs the command named by args[0] with the rest; prints the overall usage
// and returns 2 for an unknown command. REQUIRES: args is not empty.
int RunCommand(std::span<const std::string> args);

// The overall usage: the commands with a line each.
std::string CommandsUsage();

}  // namespace daviderez::cli
