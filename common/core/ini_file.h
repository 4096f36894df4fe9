#pragma once
// Loading an INI file whole, for a program that must not read anything else
// as INI text: what is no INI text (an overlay in a binary form, a picture
// chosen by mistake) is refused, since reading it would give nonsense and
// writing it back would destroy it.
//
// Two loaders: LoadIniText for a file that may be missing (an overlay to
// append to), LoadRequiredIniFile for one that must be there (a list to
// read, a settings file the user named). What stood in the way of a required
// file is handed to the program's wording as data, so each program can say
// it its own way; OpenFileWording is the converter's, and IniDocument's own.
// Nothing is ever written.

#include <string>

#include "common/core/ini_document.h"
#include "common/core/status.h"

namespace common {

// Why an INI file that must be read was refused.
struct IniFileRefusal {
  enum class Problem {
    kNotThere,    // nothing at the path, or it cannot be looked at
    kFolder,      // a folder
    kNotRegular,  // a device, a FIFO or a socket (never read)
    kOpenFailed,  // a regular file that cannot be opened
    kReadFailed,  // opened, but reading failed
    kNotIniText,  // read, but no INI text
  };
  Problem problem = Problem::kNotThere;
  // The errno value of kNotThere (ENOENT, ENOTDIR, ...), else 0.
  int error = 0;
  // The system's reason ("No such file or directory", "Is a directory",
  // "Input/output error"), "not a regular file", or for kNotIniText
  // IniDocument::not_ini_reason() ("it holds a NUL byte").
  std::string reason;
};

// How a program words a refusal of the file at `path`: the Status it
// reports. REQUIRES: the Status is not ok.
using IniFileWording = Status (*)(const std::string& path, const IniFileRefusal& refusal);

// The converter's wording, the one IniDocument::Load uses too:
//   kNotThere      NotFound "Cannot open file PATH: No such file or directory"
//   kReadFailed    IoError  "Cannot read file PATH: REASON"
//   kNotIniText    IoError  "Cannot open file PATH: not an INI text file (REASON)"
//   the others     IoError  "Cannot open file PATH: REASON"
Status OpenFileWording(const std::string& path, const IniFileRefusal& refusal);

// The INI text at `path`, bound to it. Nothing there (or an empty path) is
// an empty document; what cannot be read fails as IniDocument::Load says,
// and what is no INI text as OpenFileWording words it.
StatusOr<IniDocument> LoadIniText(const std::string& path);

// The INI text at `path`, bound to it, which must be a regular file that can
// be read and holds INI text (an empty file, or one of comments alone, is an
// INI text without sections). Anything else fails with the Status `wording`
// makes of the refusal. Opening never waits, not even on a FIFO.
StatusOr<IniDocument> LoadRequiredIniFile(const std::string& path,
                                          IniFileWording wording = OpenFileWording);

}  // namespace common
