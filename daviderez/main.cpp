// The converter: its window without arguments, a batch command with them.

#include <iostream>
#include <string>
#include <vector>

#include "daviderez/cli/command_line.h"
#include "daviderez/cli/commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty()) return daviderez::cli::RunCommand(args);
  std::cerr << daviderez::cli::CommandsUsage();
  return daviderez::cli::kExitUsage;
}
