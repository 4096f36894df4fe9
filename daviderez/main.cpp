// The converter: its window without arguments, a batch command with them.

#include <clocale>
#include <string>
#include <vector>

#include "daviderez/cli/commands.h"

#include <iostream>

#include "common/core/command_line.h"
#ifdef SUITE_WITH_GUI
#include "common/qt/has_display.h"
#include "daviderez/gui/converter_app.h"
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
  // Qt would abort with a long message; say what to do instead.
  if (!common::HasDisplay()) {
    std::cerr << "daviderez: no display to open the window on; run a command instead "
                 "(daviderez --help lists them)\n";
    return common::kExitUsage;
  }
  return daviderez::RunConverterWindow(argc, argv);
#else
  std::cerr << daviderez::cli::CommandsUsage();
  return common::kExitUsage;
#endif
}
