/*
 * Turns the refusal of a required INI file into the one-line error the user sees: the loader is
 * handed the wording function, which puts the path before a reason chosen by the kind of problem.
 */
#include "common/core/settings_file.h"

#include <cerrno>

#include "common/core/text_case.h"

namespace common {
namespace {

std::string SettingsFileReason(const IniFileRefusal& refusal) {
  using Problem = IniFileRefusal::Problem;
  switch (refusal.problem) {
    case Problem::kNotThere:
      // Only ENOENT gets the fixed text; any other error of this kind keeps its own reason, so it
      // isn't reported as a missing file.
      return refusal.error == ENOENT ? "no such file" : LowerCaseFirstLetter(refusal.reason);
    case Problem::kFolder: return "is a folder";
    case Problem::kNotRegular: return "is not a regular file";
    // The reason goes in unaltered, giving for example "not an INI text file (it holds text but no
    // section)".
    case Problem::kNotIniText: return "not an INI text file (" + refusal.reason + ")";
    default: return LowerCaseFirstLetter(refusal.reason);
  }
}

}  // namespace

Status SettingsFileWording(const std::string& path, const IniFileRefusal& refusal) {
  return Status::IoError("settings file " + path + ": " + SettingsFileReason(refusal));
}

StatusOr<IniDocument> LoadNamedSettingsFile(const std::string& path) {
  return LoadRequiredIniFile(path, SettingsFileWording);
}

}  // namespace common
