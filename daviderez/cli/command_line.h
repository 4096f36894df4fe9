#pragma once
// Parsing of a batch command's options from a table, and its usage text.
//
// Options are "--name value", "--name=value" or a bare "--name" flag; an
// option with an optional value takes the next word unless that begins with
// "--"; a file option needs a value that is not empty. Every command knows
// "--help". A command that takes operands (file names) takes every other
// word as one, and every word after "--".

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace daviderez::cli {

struct OptionSpec {
  enum class Kind { kFlag, kValue, kFile, kOptionalValue };
  std::string_view name;        // without the leading "--"
  Kind kind;
  std::string_view value_name;  // shown in the usage, e.g. "FILE"
  std::string help;
};

struct CommandSpec {
  std::string_view name;     // "sites"
  std::string summary;  // one or two lines
  std::vector<OptionSpec> options;
  // The operands as the usage shows them ("FILE.ovl..."); empty: none taken.
  std::string_view operands = {};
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

// Fills `out` from `args` (the words after the command name). Returns an
// error text for an unknown option, a missing value or a stray word (an
// operand of a command that takes none).
std::optional<std::string> ParseOptions(const CommandSpec& spec,
                                        std::span<const std::string> args, ParsedOptions& out);

// "usage: daviderez sites [--source FILE] ..." and one line per option.
std::string UsageText(const CommandSpec& spec);

// How every command starts: parses `args` for `spec` into `options`, then
// runs `check`, the command's own checks, which return an error text. For
// "--help" the usage goes to standard output and the result is kExitOk; for
// an error, "daviderez NAME: ERROR" and the usage go to standard error and
// the result is kExitUsage. Otherwise the result is nullopt: go on.
std::optional<int> StartCommand(const CommandSpec& spec, std::span<const std::string> args,
                                ParsedOptions& options,
                                const std::function<std::optional<std::string>()>& check = {});

// Reads a whole number within [min, max] for option `name`, or an error text.
std::optional<std::string> ReadIntOption(const ParsedOptions& options, std::string_view name,
                                         int min, int max, int& value);

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

}  // namespace daviderez::cli
