/*
 * Turns a command's words into named values and operands, guided by its option table, and builds
 * the usage text from the same table. StartCommand ties these together: it parses, answers a help
 * request, then runs the command's own checks, and yields an exit code when the command must not
 * go on. Errors travel as optional texts, where nullopt means success. ParsedOptions stores values
 * as text, so number ranges are checked later by ReadIntOption.
 */
#include "daviderez/cli/command_line.h"

#include <iostream>

#include "common/core/number_text.h"

namespace daviderez::cli {
namespace {

const OptionSpec* Find(const CommandSpec& spec, std::string_view name) {
  for (const OptionSpec& option : spec.options)
    if (option.name == name) return &option;
  return nullptr;
}

}  // namespace

// Stops at the first error, leaving in `out` what was parsed before it. An option given twice
// keeps its last value, since Set overwrites.
std::optional<std::string> ParseOptions(const CommandSpec& spec,
                                        std::span<const std::string> args, ParsedOptions& out) {
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view word = args[i];
    // Only commands with operands treat "--" as the end of the options. Elsewhere it falls through
    // with an empty name and is reported as an unknown option.
    if (!spec.operands.empty()) {
      if (!options_ended && word == "--") {
        options_ended = true;
        continue;
      }
      if (options_ended || word.substr(0, 2) != "--") {
        out.AddOperand(std::string(word));
        continue;
      }
    }
    if (word.substr(0, 2) != "--") return "unexpected argument '" + std::string(word) + "'";
    word.remove_prefix(2);
    std::optional<std::string> inline_value;
    // Only the first '=' splits the word: "--source=a=b" gives the name "source" and the value
    // "a=b".
    if (size_t eq = word.find('='); eq != std::string_view::npos) {
      inline_value = std::string(word.substr(eq + 1));
      word = word.substr(0, eq);
    }
    // Parsing goes on after a help request, so a bad word later in the line is still reported as
    // an error.
    if (word == "help") {
      out.Set("help", "");
      continue;
    }
    const OptionSpec* option = Find(spec, word);
    if (option == nullptr) return "unknown option '--" + std::string(word) + "'";
    switch (option->kind) {
      case OptionSpec::Kind::kFlag:
        if (inline_value) return "option '--" + std::string(word) + "' takes no value";
        out.Set(word, "");
        break;
      case OptionSpec::Kind::kValue:
      case OptionSpec::Kind::kFile:
        // A required value takes the next word even when that begins with "--"; the pre-increment
        // keeps the loop from reading it again as an option.
        if (inline_value) {
          out.Set(word, *inline_value);
        } else if (i + 1 < args.size()) {
          out.Set(word, args[++i]);
        } else {
          return "option '--" + std::string(word) + "' needs a value";
        }
        // Checked after storing, so both "--source=" and a separate empty word are caught. A
        // kValue option may be empty.
        if (option->kind == OptionSpec::Kind::kFile && out.Value(word).empty())
          return "option '--" + std::string(word) + "' needs a file name";
        break;
      case OptionSpec::Kind::kOptionalValue:
        // A value beginning with "--" can be given here only in the "=" form, because as a
        // separate word it counts as the next option.
        if (inline_value) {
          out.Set(word, *inline_value);
        } else if (i + 1 < args.size() && args[i + 1].substr(0, 2) != "--") {
          out.Set(word, args[++i]);
        } else {
          out.Set(word, "");
        }
        break;
    }
  }
  return std::nullopt;
}

std::string UsageText(const CommandSpec& spec) {
  std::string text = "usage: daviderez " + std::string(spec.name);
  if (!spec.operands.empty()) text += " " + std::string(spec.operands);
  for (const OptionSpec& option : spec.options) {
    text += " [--" + std::string(option.name);
    if (option.kind == OptionSpec::Kind::kValue || option.kind == OptionSpec::Kind::kFile)
      text += " " + std::string(option.value_name);
    if (option.kind == OptionSpec::Kind::kOptionalValue)
      text += " [" + std::string(option.value_name) + "]";
    text += "]";
  }
  text += "\n" + spec.summary + "\n\noptions:\n";
  for (const OptionSpec& option : spec.options) {
    std::string left = "  --" + std::string(option.name);
    if (!option.value_name.empty()) left += " " + std::string(option.value_name);
    // Help texts start at column 26: "  --source FILE" has 15 characters and gets 11 blanks. A
    // left part of 26 or more is not cut but followed by two blanks. The fixed help line below is
    // spaced to the same column.
    if (left.size() < 26) left.resize(26, ' ');
    else left += "  ";
    text += left + option.help + "\n";
  }
  text += "  --help                  show this text\n";
  return text;
}

std::optional<int> StartCommand(const CommandSpec& spec, std::span<const std::string> args,
                                ParsedOptions& options,
                                const std::function<std::optional<std::string>()>& check) {
  std::optional<std::string> error = ParseOptions(spec, args, options);
  // Help comes before `check`, so it works without the options a command requires.
  if (!error && options.Has("help")) {
    std::cout << UsageText(spec);
    return kExitOk;
  }
  if (!error && check) error = check();
  if (!error) return std::nullopt;
  std::cerr << "daviderez " << spec.name << ": " << *error << "\n" << UsageText(spec);
  return kExitUsage;
}

std::optional<std::string> ReadIntOption(const ParsedOptions& options, std::string_view name,
                                         int min, int max, int& value) {
  // `value` is written only after the range test, so the caller's default survives both a missing
  // option and a rejected one.
  if (!options.Has(name)) return std::nullopt;
  auto parsed = common::ParseInt32(options.Value(name));
  if (!parsed || *parsed < min || *parsed > max)
    return "option '--" + std::string(name) + "' takes a whole number from " +
           std::to_string(min) + " to " + std::to_string(max);
  value = *parsed;
  return std::nullopt;
}

}  // namespace daviderez::cli
