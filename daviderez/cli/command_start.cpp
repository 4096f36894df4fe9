/*
 * Prints the one-line messages of the commands to standard error, with the file-error form adding
 * the exit code kExitFileError.
 */
#include "daviderez/cli/command_start.h"

#include <iostream>

namespace daviderez::cli {

void ReportWarning(std::string_view command, std::string_view message) {
  std::cerr << "daviderez " << command << ": " << message << "\n";
}

int ReportFileError(std::string_view command, std::string_view message) {
  ReportWarning(command, message);
  return common::kExitFileError;
}

}  // namespace daviderez::cli
