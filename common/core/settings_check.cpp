#include "common/core/settings_check.h"

#include <map>

#include "common/core/nearest_word.h"
#include "common/core/text_case.h"

namespace common {
namespace {

// A value as a warning shows the one used instead: bare when it is one
// word, quoted when it holds a blank or is empty.
std::string Shown(std::string_view value) {
  if (!value.empty() && value.find(' ') == std::string_view::npos) return std::string(value);
  return "\"" + std::string(value) + "\"";
}

std::string LinePrefix(size_t number) { return "line " + std::to_string(number) + ": "; }

// The warnings for sections other than `section`, which the file lacks.
void CheckForeignSections(const std::vector<IniDocument::Line>& lines, std::string_view section,
                          SettingsCheck& check) {
  const std::string_view wanted[] = {section};
  for (const IniDocument::Line& line : lines) {
    if (!line.header) continue;
    const std::string hint = DidYouMean(line.section, wanted);
    check.warnings.push_back(LinePrefix(line.number) + "section [" + std::string(line.section) +
                             "] is not read: there is no [" + std::string(section) + "]" +
                             (hint.empty() ? "" : "; did you mean [" + std::string(section) + "]?"));
  }
}

// Which lines of the program's section are read: those after its last
// header, and of a key given twice its last line.
struct LinesRead {
  size_t last_header = 0;
  std::map<std::string, size_t> last_line;  // folded key -> line number
};

LinesRead FindLinesRead(const std::vector<IniDocument::Line>& lines, std::string_view section) {
  LinesRead read;
  for (const IniDocument::Line& line : lines)
    if (line.header && EqualsIgnoringCase(line.section, section)) read.last_header = line.number;
  for (const IniDocument::Line& line : lines)
    if (!line.header && line.has_key && line.number > read.last_header &&
        EqualsIgnoringCase(line.section, section))
      read.last_line[FoldedText(line.key)] = line.number;
  return read;
}

// The table's entry for `key`, or null.
const CheckedKey* FindKey(std::span<const CheckedKey> keys, std::string_view key) {
  const CheckedKey* known = nullptr;
  for (const CheckedKey& entry : keys)
    if (EqualsIgnoringCase(entry.setting->key, key)) known = &entry;
  return known;
}

// The warning for a key=value line of the section read, if any, and its
// refused value.
void CheckKeyLine(const IniDocument::Line& line, std::string_view section,
                  std::span<const CheckedKey> keys, const LinesRead& read, SettingsCheck& check) {
  const std::string prefix = LinePrefix(line.number);
  const CheckedKey* known = FindKey(keys, line.key);
  if (known == nullptr) {
    std::vector<std::string_view> names;
    for (const CheckedKey& key : keys) names.push_back(key.setting->key);
    check.warnings.push_back(prefix + std::string(line.key) + ": no such key in [" +
                             std::string(section) + "]" + DidYouMean(line.key, names));
    return;
  }
  const size_t used_line = read.last_line.at(FoldedText(line.key));
  if (line.number != used_line) {
    check.warnings.push_back(prefix + std::string(line.key) + " is given again on line " +
                             std::to_string(used_line) + ", which is used instead");
    return;
  }
  const std::string problem = known->problem ? known->problem(line.value) : std::string();
  if (problem.empty()) return;
  check.warnings.push_back(prefix + std::string(known->setting->key) + " \"" +
                           std::string(line.value) + "\" " + problem + "; using " +
                           Shown(known->setting->default_value));
  check.refused.push_back({std::string(known->setting->key), std::string(line.value), problem});
}

}  // namespace

SettingsCheck CheckSettings(const IniDocument& ini, std::string_view section,
                            std::span<const CheckedKey> keys) {
  SettingsCheck check;
  const std::vector<IniDocument::Line> lines = ini.Lines();
  if (!ini.HasSection(section)) {
    CheckForeignSections(lines, section, check);
    return check;
  }
  const LinesRead read = FindLinesRead(lines, section);
  for (const IniDocument::Line& line : lines) {
    if (!EqualsIgnoringCase(line.section, section)) continue;
    if (line.header) {
      if (line.number != read.last_header)
        check.warnings.push_back(LinePrefix(line.number) + "section [" +
                                 std::string(line.section) + "] is given again on line " +
                                 std::to_string(read.last_header) + ", which is read instead");
    } else if (line.number < read.last_header) {
      // An earlier header's lines are not read at all: its warning says so.
    } else if (!line.has_key) {
      check.warnings.push_back(LinePrefix(line.number) + "\"" + std::string(line.value) +
                               "\" is no key=value line");
    } else {
      CheckKeyLine(line, section, keys, read, check);
    }
  }
  return check;
}

std::string RefusedNote(std::span<const RefusedValue> refused, std::string_view key,
                        std::string_view file) {
  for (const RefusedValue& value : refused)
    if (value.key == key)
      return " (the default; \"" + value.value + "\" in " + std::string(file) + " " +
             value.problem + ")";
  return "";
}

}  // namespace common
