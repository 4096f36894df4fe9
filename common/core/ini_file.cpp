/*
 * Loads an INI file into an IniDocument, or says as a Status why it cannot. The required loader
 * goes through stages (stat, open, read, the check for INI text), and the first that fails becomes
 * an IniFileRefusal for `wording`. The lenient one leaves the file work to IniDocument::Load. Both
 * ask not_ini_reason() after a Load that went well, because text that is no INI still loads with
 * an ok Status.
 */
#include "common/core/ini_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "common/core/byte_source.h"

namespace common {
namespace {

using Problem = IniFileRefusal::Problem;

// Any other value, kNone included, counts as a failed open.
Problem ProblemOf(OpenRefusal refusal) {
  switch (refusal) {
    case OpenRefusal::kFolder: return Problem::kFolder;
    case OpenRefusal::kNotRegular: return Problem::kNotRegular;
    default: return Problem::kOpenFailed;
  }
}

IniFileRefusal NotThere(int error) { return {Problem::kNotThere, error, ErrnoText(error)}; }

}  // namespace

Status OpenFileWording(const std::string& path, const IniFileRefusal& refusal) {
  switch (refusal.problem) {
    case Problem::kNotThere:
      // The reason is fixed, not refusal.reason: a path through a file (ENOTDIR) is worded as a
      // missing file too.
      return Status::NotFound("Cannot open file " + path + ": " + ErrnoText(ENOENT));
    case Problem::kReadFailed:
      return Status::FileError("Cannot read file", path, refusal.reason);
    case Problem::kNotIniText:
      return Status::FileError("Cannot open file", path,
                               "not an INI text file (" + refusal.reason + ")");
    default:
      return Status::FileError("Cannot open file", path, refusal.reason);
  }
}

StatusOr<IniDocument> LoadIniText(const std::string& path) {
  IniDocument document;
  const Status loaded = document.Load(path);
  if (!loaded.ok()) return loaded;
  if (!document.not_ini_reason().empty())
    return OpenFileWording(path, {Problem::kNotIniText, 0, document.not_ini_reason()});
  return document;
}

StatusOr<IniDocument> LoadRequiredIniFile(const std::string& path, IniFileWording wording) {
  // Looked at first: for the system's reason when nothing is there (opening
  // tells no more than that), and so that a FIFO or socket is never opened.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return wording(path, NotThere(errno));
  // A folder is let through here, so that OpenFileToRead refuses it and supplies the reason;
  // ProblemOf then makes it kFolder.
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
    return wording(path, {Problem::kNotRegular, 0, kNotRegularFileReason});
  OpenRefusal refusal = OpenRefusal::kNone;
  StatusOr<std::unique_ptr<ByteSource>> file = OpenFileToRead(path, &refusal);
  if (!file.ok()) return wording(path, {ProblemOf(refusal), 0, file.status().reason()});
  // An ok result can still hold no file, hence this check before the pointer is moved into Load.
  if (*file == nullptr) return wording(path, NotThere(ENOENT));  // gone meanwhile
  IniDocument document;
  const Status read = document.Load(path, std::move(*file));
  if (!read.ok()) return wording(path, {Problem::kReadFailed, 0, read.reason()});
  if (!document.not_ini_reason().empty())
    return wording(path, {Problem::kNotIniText, 0, document.not_ini_reason()});
  return document;
}

}  // namespace common
