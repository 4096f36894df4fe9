#pragma once
// Finds the lines of a settings file that a program does not use, and says
// why, one warning per line. The program's keys come from one table, so a
// new key is checked as soon as it has its entry. Qt-free.
//
// A line is unused when it is
//   - a section other than the program's, and the program's own is missing
//     ("line 1: section [gspd] is not read: there is no [gpsd]; did you
//     mean [gpsd]?"); beside the program's own section, other sections are
//     taken to be another program's and pass;
//   - in the program's section, a key the table lacks ("line 3: ipprot: no
//     such key in [gpsd]; did you mean ipport?"), a line without "=", or a
//     key or section given again further down (the last one counts);
//   - a value its key's check refuses ("line 4: ipport \"31113x\" is no
//     port (0 to 65535); using 2947": the default is what is used then).
// Comments, blank lines and text before the first section pass.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/command_line.h"
#include "common/core/ini_document.h"

namespace common {

// A key the program reads and how its value is checked.
struct CheckedKey {
  const SettingSpec* setting;  // key and default; must outlive the check
  // Why `value` (trimmed, as IniDocument reads it) cannot be used, e.g. "is
  // no port (0 to 65535)", or "" when it can. Null: every value is used.
  std::string (*problem)(std::string_view value) = nullptr;
};

// A value that was refused, and the default used in its place.
struct RefusedValue {
  std::string key;
  std::string value;
  std::string problem;
};

struct SettingsCheck {
  std::vector<std::string> warnings;  // "line N: ...", in line order
  std::vector<RefusedValue> refused;
};

// Checks the lines of `ini` against the program's `section` and `keys`.
// Cost: linear in the file, times the keys for an unknown one.
SettingsCheck CheckSettings(const IniDocument& ini, std::string_view section,
                            std::span<const CheckedKey> keys);

// For the "In use now" line of `key`: " (the default; \"31113x\" in FILE is
// no port (0 to 65535))" when its value was refused, else "".
std::string RefusedNote(std::span<const RefusedValue> refused, std::string_view key,
                        std::string_view file);

}  // namespace common
