#include "common/core/settings_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/core/text_case.h"

namespace common {
namespace {

Status SettingsFileError(const std::string& path, const std::string& reason) {
  return Status::IoError("settings file " + path + ": " + reason);
}

}  // namespace

Status LoadNamedSettingsFile(const std::string& path, IniDocument& ini) {
  ini = IniDocument();
  // Looked at before it is opened: opening a FIFO would wait for a writer.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int error = errno;
    return SettingsFileError(path, error == ENOENT ? "no such file" : LowerCaseFirstLetter(ErrnoText(error)));
  }
  if (S_ISDIR(info.st_mode)) return SettingsFileError(path, "is a folder");
  if (!S_ISREG(info.st_mode)) return SettingsFileError(path, "is not a regular file");
  const Status loaded = ini.Load(path);
  if (!loaded.ok()) {
    // IniDocument names the file itself: "Cannot open file PATH: REASON".
    const std::string& message = loaded.message();
    const size_t colon = message.rfind(": ");
    ini = IniDocument();
    return SettingsFileError(
        path, LowerCaseFirstLetter(colon == std::string::npos ? message : message.substr(colon + 2)));
  }
  if (!ini.NotIniReason().empty()) {
    const std::string reason = "not an INI text file (" + ini.NotIniReason() + ")";
    ini = IniDocument();
    return SettingsFileError(path, reason);
  }
  return Status::Ok();
}

}  // namespace common
