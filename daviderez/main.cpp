// The converter: its window without arguments, a batch command with them.

#include <clocale>
#include <string>
#include <vector>

#include "daviderez/cli/commands.h"

#ifdef SUITE_WITH_GUI
#include "daviderez/gui/converter_app.h"
#else
#include <iostream>

#include "daviderez/cli/command_line.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty()) {
    // The user's locale, as the window has it: overlay files must come out
    // the same under a decimal comma.
    std::setlocale(LC_ALL, "");
    return daviderez::cli::RunCommand(args);
  }
#ifdef SUITE_WITH_GUI
  return daviderez::RunConverterWindow(argc, argv);
#else
  std::cerr << daviderez::cli::CommandsUsage();
  return daviderez::cli::kExitUsage;
#endif
}
