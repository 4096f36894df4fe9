#include "common/core/settings_file.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

namespace common {
namespace {

Status SettingsFileError(const std::string& path, const std::string& reason) {
  return Status::IoError("settings file " + path + ": " + reason);
}

// "Not a directory" -> "not a directory", to read on after a colon.
std::string LowerCaseStart(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

Status LoadNamedSettingsFile(const std::string& path, IniDocument& ini) {
  ini = IniDocument();
  // Looked at before it is opened: opening a FIFO would wait for a writer.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int error = errno;
    return SettingsFileError(path, error == ENOENT ? "no such file" : LowerCaseStart(ErrnoText(error)));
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
        path, LowerCaseStart(colon == std::string::npos ? message : message.substr(colon + 2)));
  }
  if (!ini.NotIniReason().empty()) {
    const std::string reason = "not an INI text file (" + ini.NotIniReason() + ")";
    ini = IniDocument();
    return SettingsFileError(path, reason);
  }
  return Status::Ok();
}

}  // namespace common
