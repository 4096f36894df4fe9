/*
 * Refuses an output path that names a file the run reads, or one that exists without an allowed
 * ending.
 */
#include "daviderez/cli/output_guard.h"

#include <filesystem>

#include "common/core/same_file.h"
#include "common/core/text_case.h"

namespace daviderez::cli {

namespace {

bool EndsInOneOf(std::string_view path, std::span<const std::string_view> endings) {
  // The path must be longer than the ending, so a path that is just ".html" does not count as
  // having it.
  for (std::string_view ending : endings)
    if (path.size() > ending.size() &&
        common::EqualsIgnoringCase(path.substr(path.size() - ending.size()), ending))
      return true;
  return false;
}

std::string EndingsText(std::span<const std::string_view> endings) {
  std::string text;
  for (size_t i = 0; i < endings.size(); ++i) {
    // The word "or" goes before the last ending: two give ".html or .htm", three give the form "a,
    // b or c".
    if (i > 0) text += i + 1 == endings.size() ? " or " : ", ";
    text += endings[i];
  }
  return text;
}

}  // namespace

common::Status CheckOutputFile(std::string_view option, const std::string& path,
                               std::span<const std::string_view> endings,
                               std::span<const std::string> read_files) {
  const std::string head = "option '--" + std::string(option) + "' would replace " + path;
  for (const std::string& read : read_files)
    if (common::SameFile(path, read))
      return common::Status::InvalidArgument(head + ", which this run reads");
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone still counts as existing;
  // the form with an error_code reports a failure without throwing.
  const bool exists = std::filesystem::exists(std::filesystem::symlink_status(path, error));
  if (exists && !EndsInOneOf(path, endings))
    return common::Status::InvalidArgument(head + ", which does not end in " + EndingsText(endings));
  return common::Status::Ok();
}

}  // namespace daviderez::cli
