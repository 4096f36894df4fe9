#include "common/core/command_line.h"

#include <iostream>

#include "common/core/nearest_word.h"
#include "common/core/number_text.h"
#include "common/core/text_case.h"

namespace common {
namespace {

// Where the help of an option starts, and where a settings key's meaning
// starts.
constexpr size_t kHelpColumn = 26;
constexpr size_t kMeaningColumn = 23;

const OptionSpec* FindLong(const CommandSpec& spec, std::string_view name) {
  for (const OptionSpec& option : spec.options)
    if (option.name == name) return &option;
  return nullptr;
}

const OptionSpec* FindShort(const CommandSpec& spec, char name) {
  for (const OptionSpec& option : spec.options)
    if (option.short_name != '\0' && option.short_name == name) return &option;
  return nullptr;
}

// "-x" for a word of that form, else '\0'.
char ShortName(std::string_view word) {
  return word.size() == 2 && word[0] == '-' && word[1] != '-' ? word[1] : '\0';
}

std::string Quoted(const CommandSpec& spec, std::string_view word) {
  return spec.wording == CommandSpec::Wording::kQuoted ? "'" + std::string(word) + "'"
                                                       : std::string(word);
}

// "--name" of every option, "--help" too, for a hint at a mistyped one.
std::vector<std::string> LongNames(const CommandSpec& spec) {
  std::vector<std::string> names;
  for (const OptionSpec& option : spec.options) names.push_back("--" + std::string(option.name));
  names.push_back("--help");
  return names;
}

std::string UnknownOption(const CommandSpec& spec, std::string_view name) {
  const std::vector<std::string> names = LongNames(spec);
  const std::vector<std::string_view> known(names.begin(), names.end());
  return "unknown option " + Quoted(spec, name) + DidYouMean(name, known);
}

// "a or b", "a, b or c".
std::string Alternatives(std::span<const std::string_view> words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  return text;
}

// The value of an option that takes one of a few words, in the spelling of
// its table, or the error that names the words it takes.
Status MatchWord(const CommandSpec& spec, std::string_view name, const OptionSpec& option,
                 std::string& value) {
  for (std::string_view word : option.words) {
    if (EqualsIgnoringCase(word, value)) {
      value = std::string(word);
      return Status::Ok();
    }
  }
  return Status::InvalidArgument("option " + Quoted(spec, name) + " takes " +
                                 Alternatives(option.words) + ", not \"" + value + "\"" +
                                 DidYouMean(value, option.words));
}

// `left` padded to `column`, then `text` with every further line indented to
// `column` as well.
std::string Row(std::string left, size_t column, std::string_view text) {
  if (left.size() < column) left.resize(column, ' ');
  else left += "  ";
  std::string row = left;
  for (char c : text) {
    row += c;
    if (c == '\n') row.append(column, ' ');
  }
  return row + "\n";
}

}  // namespace

Status ParseOptions(const CommandSpec& spec, std::span<const std::string> args,
                    ParsedOptions& out) {
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view word = args[i];
    const bool takes_operands = !spec.operands.empty();
    if (takes_operands && !options_ended && word == "--") {
      options_ended = true;
      continue;
    }
    if (takes_operands && options_ended) {
      out.AddOperand(std::string(word));
      continue;
    }

    const OptionSpec* option = nullptr;
    std::string_view name;  // as the error texts show it
    std::optional<std::string> inline_value;
    if (word.substr(0, 2) == "--") {
      std::string_view long_name = word.substr(2);
      if (size_t eq = long_name.find('='); eq != std::string_view::npos) {
        inline_value = std::string(long_name.substr(eq + 1));
        long_name = long_name.substr(0, eq);
      }
      if (long_name == "help") {
        out.Set("help", "");
        continue;
      }
      option = FindLong(spec, long_name);
      name = word.substr(0, 2 + long_name.size());
      if (option == nullptr) return Status::InvalidArgument(UnknownOption(spec, name));
    } else if (const char short_name = ShortName(word);
               short_name != '\0' && short_name == spec.help_short_name) {
      out.Set("help", "");
      continue;
    } else if (short_name != '\0' && FindShort(spec, short_name) != nullptr) {
      option = FindShort(spec, short_name);
      name = word;
    } else if (takes_operands) {
      out.AddOperand(std::string(word));
      continue;
    } else if (spec.wording == CommandSpec::Wording::kPlain && word.starts_with("-")) {
      return Status::InvalidArgument("unknown option " + std::string(word));
    } else {
      return Status::InvalidArgument("unexpected argument " + Quoted(spec, word));
    }

    const std::string key(option->name);
    switch (option->kind) {
      case OptionSpec::Kind::kFlag:
        if (inline_value)
          return Status::InvalidArgument("option " + Quoted(spec, name) + " takes no value");
        out.Set(key, "");
        break;
      case OptionSpec::Kind::kValue:
      case OptionSpec::Kind::kFile:
        if (inline_value) {
          out.Set(key, *inline_value);
        } else if (i + 1 < args.size()) {
          out.Set(key, args[++i]);
        } else if (option->kind == OptionSpec::Kind::kFile &&
                   spec.wording == CommandSpec::Wording::kPlain) {
          return Status::InvalidArgument("option " + Quoted(spec, name) + " needs a file name");
        } else {
          return Status::InvalidArgument("option " + Quoted(spec, name) + " needs a value");
        }
        if (option->kind == OptionSpec::Kind::kFile && out.Value(key).empty())
          return Status::InvalidArgument("option " + Quoted(spec, name) + " needs a file name");
        break;
      case OptionSpec::Kind::kOptionalValue:
        if (inline_value) {
          out.Set(key, *inline_value);
        } else if (i + 1 < args.size() && args[i + 1].substr(0, 2) != "--") {
          out.Set(key, args[++i]);
        } else {
          out.Set(key, "");
        }
        break;
    }
    if (!option->words.empty() && !(option->kind == OptionSpec::Kind::kOptionalValue &&
                                    out.Value(key).empty())) {
      std::string value = out.Value(key);
      if (Status status = MatchWord(spec, name, *option, value); !status.ok()) return status;
      out.Set(key, std::move(value));
    }
  }
  return Status::Ok();
}

std::string UsageText(const CommandSpec& spec) {
  std::string text = "usage: " + std::string(spec.program);
  if (!spec.name.empty()) text += " " + std::string(spec.name);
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
  for (const OperandWord& word : spec.operand_words)
    text += Row("  " + std::string(word.word), kHelpColumn, word.help);
  for (const OptionSpec& option : spec.options) {
    std::string left = "  ";
    if (option.short_name != '\0') left += std::string{'-', option.short_name} + ", ";
    left += "--" + std::string(option.name);
    if (!option.value_name.empty()) left += " " + std::string(option.value_name);
    text += Row(left, kHelpColumn, option.help);
  }
  std::string help = "  ";
  if (spec.help_short_name != '\0') help += std::string{'-', spec.help_short_name} + ", ";
  text += Row(help + "--help", kHelpColumn, "show this text");
  if (spec.settings != nullptr) {
    text += "\n" + std::string(spec.settings->file) + ", section [" +
            std::string(spec.settings->section) + "] (a missing file or key gives the default):\n";
    for (const SettingSpec& setting : spec.settings->keys) {
      text += Row("  " + std::string(setting.key) + "=" + std::string(setting.default_value),
                  kMeaningColumn, setting.meaning);
    }
  }
  if (!spec.notes.empty()) text += "\n" + spec.notes;
  return text;
}

int ReportUsageError(std::string_view program, std::string_view error) {
  std::cerr << program << ": " << error << "\nTry '" << program << " --help'.\n";
  return kExitUsage;
}

int ReportUsageError(const CommandSpec& spec, std::string_view error) {
  std::string program(spec.program);
  if (!spec.name.empty()) program += " " + std::string(spec.name);
  return ReportUsageError(program, error);
}

std::string DidYouMean(std::string_view word, std::span<const std::string_view> known) {
  const std::optional<std::string_view> nearest = NearestWord(word, known);
  return nearest ? "; did you mean " + std::string(*nearest) + "?" : "";
}

std::optional<int32_t> ParseWholeNumberWord(std::string_view text) {
  if (text.starts_with('+')) return std::nullopt;
  return ParseInt32(text);
}

std::optional<int> StartCommand(const CommandSpec& spec, std::span<const std::string> args,
                                ParsedOptions& options, const std::function<Status()>& check) {
  Status status = ParseOptions(spec, args, options);
  if (status.ok() && options.Has("help")) {
    std::cout << UsageText(spec);
    return kExitOk;
  }
  if (status.ok() && check) status = check();
  if (status.ok()) return std::nullopt;
  return ReportUsageError(spec, status.message());
}

Status ReadIntOption(const ParsedOptions& options, std::string_view name, int min, int max,
                     int& value) {
  if (!options.Has(name)) return Status::Ok();
  auto parsed = ParseWholeNumberWord(options.Value(name));
  if (!parsed || *parsed < min || *parsed > max)
    return Status::InvalidArgument("option '--" + std::string(name) +
                                   "' takes a whole number from " + std::to_string(min) + " to " +
                                   std::to_string(max));
  value = *parsed;
  return Status::Ok();
}

}  // namespace common
