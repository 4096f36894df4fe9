#pragma once
// A program's command line read from a table of its options, and the usage
// text made from the same table. Qt-free.
//
// Options are "--name value", "--name=value" or a bare "--name" flag; an
// option with a short name is also "-x" (a value then comes in the next
// word). An option with an optional value takes the next word unless that
// begins with "--"; a file option needs a value that is not empty. Every
// command knows "--help". A command that takes operands takes every other
// word as one, and every word after "--"; a command that takes none refuses
// them. An option that takes one of a few words ("rxlev", "rxqual") takes
// them in any letter case. An unknown option, command or word close to a
// known one is named in the error ("did you mean --source?").

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/status.h"

namespace common {

// Exit codes of every program: done; a file (or another resource the run
// needs) cannot be used; the command line is wrong.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

struct OptionSpec {
  enum class Kind { kFlag, kValue, kFile, kOptionalValue };
  std::string_view name;        // without the leading "--"
  Kind kind;
  std::string_view value_name;  // shown in the usage, e.g. "FILE"
  std::string help;             // may hold several lines
  char short_name = '\0';       // 'x': "-x" is the same option
  // The words the value may be, in lower case; empty: any value. A value
  // given in another case is stored as written here.
  std::vector<std::string_view> words = {};
};

// A word among the operands that the usage explains on a line of its own,
// e.g. fixrelay's "-d".
struct OperandWord {
  std::string_view word;
  std::string help;
};

// One key of a settings file section: the usage lists it as "key=default".
struct SettingSpec {
  std::string_view key;
  std::string_view default_value;  // as written in the file; "" for none
  std::string_view meaning;       // may hold several lines
};

// A section of a settings file whose keys the usage lists, e.g. section
// "gpsd" of monitor.ini.
struct SettingsTable {
  std::string_view file;     // "monitor.ini"
  std::string_view section;  // "gpsd"
  std::vector<SettingSpec> keys;
};

struct CommandSpec {
  std::string_view program = {};  // "daviderez"
  std::string_view name = {};     // a sub-command ("sites"); empty: the program itself
  std::string summary = {};       // one or more lines
  std::vector<OptionSpec> options = {};
  // The operands as the usage shows them ("FILE.ovl..."); empty: none taken.
  std::string_view operands = {};
  std::vector<OperandWord> operand_words = {};  // listed before the options
  const SettingsTable* settings = nullptr;      // listed after the options
  std::string notes = {};                       // the last paragraph(s), e.g. exit codes
  // How error texts name the word at fault. kQuoted: "unknown option
  // '--x'", "option '--x' needs a value", "unexpected argument '-x'".
  // kPlain: "unknown option --x", "option --x needs a value", but "option
  // --x needs a file name" for a file option whose value is missing, and
  // "unknown option -x" for a stray word that begins with "-".
  enum class Wording { kQuoted, kPlain };
  Wording wording = Wording::kQuoted;
  char help_short_name = '\0';  // 'h': "-h" asks for the usage too
};

class ParsedOptions {
 public:
  bool Has(std::string_view name) const { return values_.count(std::string(name)) > 0; }
  // The value given, "" for a flag or an optional value left out.
  std::string Value(std::string_view name, std::string_view fallback = {}) const {
    auto found = values_.find(std::string(name));
    return found == values_.end() ? std::string(fallback) : found->second;
  }
  void Set(std::string_view name, std::string value) { values_[std::string(name)] = std::move(value); }
  // The words that are no option, in the order given.
  const std::vector<std::string>& operands() const { return operands_; }
  void AddOperand(std::string word) { operands_.push_back(std::move(word)); }

 private:
  std::map<std::string, std::string> values_;
  std::vector<std::string> operands_;
};

// The options of `args` (the words after the program or command name); an
// option given twice keeps its last value. An unknown option, a missing
// value or a stray word (an operand of a command that takes none) is an
// InvalidArgument whose message says so.
StatusOr<ParsedOptions> ParseOptions(const CommandSpec& spec, std::span<const std::string> args);

// "usage: daviderez sites [--source FILE] ...", the summary, one line per
// option (continuation lines indented below the first), then the settings
// keys and the notes when the command's table has them.
std::string UsageText(const CommandSpec& spec);

// Writes "PROGRAM[ NAME]: ERROR" and "Try 'PROGRAM[ NAME] --help'." to
// standard error; returns kExitUsage. `error` is one line.
int ReportUsageError(const CommandSpec& spec, std::string_view error);

// How a command starts: parses `args` for `spec` into `options`, then runs
// `check`, the command's own checks. For "--help" the usage goes to
// standard output and the result is kExitOk; for an error,
// ReportUsageError's with its message and the result is kExitUsage.
// Otherwise the result is nullopt: go on.
std::optional<int> StartCommand(const CommandSpec& spec, std::span<const std::string> args,
                                ParsedOptions& options,
                                const std::function<Status()>& check = {});

// The same two lines for a usage error of a program whose commands have
// their own usage ("daviderez: unknown command 'x'", "Try 'daviderez
// --help'."); returns kExitUsage.
int ReportUsageError(std::string_view program, std::string_view error);

// "; did you mean WORD?" for the word of `known` nearest to `word`
// (NearestWord), "" when none is close.
std::string DidYouMean(std::string_view word, std::span<const std::string_view> known);

// A whole number as the command line takes it: an optional "-", then
// digits, in the 32-bit range. A "+" is refused: no option gives it a
// meaning, so it is taken for a typo, as any other stray character is.
std::optional<int32_t> ParseWholeNumberWord(std::string_view text);

// The whole number (ParseWholeNumberWord) within [min, max] given for
// option `name`, `fallback` when the option is not given, or an
// InvalidArgument ("option '--name' takes a whole number from MIN to MAX").
StatusOr<int> ReadIntOption(const ParsedOptions& options, std::string_view name, int min, int max,
                            int fallback);

}  // namespace common
