/*
 * Reads a command's words against its table of options and renders the help text from the same
 * table, so the two cannot drift apart. StartCommand runs the whole path: ParseOptions classifies
 * the words in order with ReadWord, StoreOption fetches and checks an option's value, and the
 * result is either a help text, a usage error or a filled ParsedOptions. Errors travel up as
 * InvalidArgument statuses and are printed in one place, ReportUsageError. Several helpers hand
 * out pointers and views into the spec and the argument words, so both must outlive the parse.
 */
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

// The match is exact: neither another case nor an abbreviation of the name is found. The pointer
// leads into the spec's own table.
const OptionSpec* FindLong(const CommandSpec& spec, std::string_view name) {
  for (const OptionSpec& option : spec.options)
    if (option.name == name) return &option;
  return nullptr;
}

// A '\0' in the table means that the option has no short form. Skipping those entries keeps a '\0'
// from ShortName from matching them.
const OptionSpec* FindShort(const CommandSpec& spec, char name) {
  for (const OptionSpec& option : spec.options)
    if (option.short_name != '\0' && option.short_name == name) return &option;
  return nullptr;
}

// "-x" for a word of that form, else '\0'.
char ShortName(std::string_view word) {
  // "-", "--" and "-xy" all give '\0', so short options cannot be bundled, nor carry a value in
  // the same word. "-5" does count and gives '5'.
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

// The known names keep their dashes because `name` comes with its own, so like is compared with
// like. `known` holds views into `names`, which must therefore stay alive until DidYouMean has
// built its string.
std::string UnknownOption(const CommandSpec& spec, std::string_view name) {
  const std::vector<std::string> names = LongNames(spec);
  const std::vector<std::string_view> known(names.begin(), names.end());
  return "unknown option " + Quoted(spec, name) + DidYouMean(name, known);
}

// "a or b", "a, b or c".
std::string Alternatives(std::span<const std::string_view> words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    // With three words, i = 1 adds ", " and i = 2, the last, adds " or ": "a, b or c". With two, i
    // = 1 is already the last: "a or b".
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  return text;
}

// The value of an option that takes one of a few words, in the spelling of
// its table, or the error that names the words it takes.
StatusOr<std::string> MatchWord(const CommandSpec& spec, std::string_view name,
                                const OptionSpec& option, const std::string& value) {
  for (std::string_view word : option.words)
    if (EqualsIgnoringCase(word, value)) return std::string(word);
  return Status::InvalidArgument("option " + Quoted(spec, name) + " takes " +
                                 Alternatives(option.words) + ", not \"" + value + "\"" +
                                 DidYouMean(value, option.words));
}

// `left` padded to `column`, then `text` with every further line indented to
// `column` as well.
std::string Row(std::string left, size_t column, std::string_view text) {
  // A `left` of 24 characters is padded to 26, but one that already has 26 gets two spaces and its
  // text starts at 28. Without them a long option would run into its help. Further lines still
  // start at `column`.
  if (left.size() < column) left.resize(column, ' ');
  else left += "  ";
  std::string row = left;
  for (char c : text) {
    row += c;
    if (c == '\n') row.append(column, ' ');
  }
  return row + "\n";
}

// A word of the command line as the parser met it.
struct Word {
  enum class Role { kOption, kHelp, kOperand };
  Role role = Role::kOperand;
  // Points into the spec's table; stays null for help and operands.
  const OptionSpec* option = nullptr;  // for kOption
  // A view into the argument word, not a copy.
  std::string_view name;               // the option as error texts show it
  // Unset for "--name" but an empty string for "--name=", a difference that OptionValue relies on.
  std::optional<std::string> inline_value;  // "--name=value"
};

// What `word` is: an option of `spec`, "--help", or an operand; an
// InvalidArgument for an unknown option or a stray word.
StatusOr<Word> ReadWord(const CommandSpec& spec, std::string_view word) {
  const bool takes_operands = !spec.operands.empty();
  Word read;
  if (word.substr(0, 2) == "--") {
    std::string_view long_name = word.substr(2);
    if (size_t eq = long_name.find('='); eq != std::string_view::npos) {
      // Cut at the first '=', so "--a=b=c" is option "a" with the value "b=c".
      read.inline_value = std::string(long_name.substr(eq + 1));
      long_name = long_name.substr(0, eq);
    }
    if (long_name == "help") {
      read.role = Word::Role::kHelp;
      return read;
    }
    read.option = FindLong(spec, long_name);
    // The 2 is for the dashes. For "--out=x" the name becomes "--out", which keeps the value out
    // of error texts.
    read.name = word.substr(0, 2 + long_name.size());
    if (read.option == nullptr) return Status::InvalidArgument(UnknownOption(spec, read.name));
    read.role = Word::Role::kOption;
    return read;
  }
  const char short_name = ShortName(word);
  // The test for '\0' matters: in a spec without a help letter both sides would be '\0', and any
  // ordinary word would ask for help. The help letter also wins over an option with the same
  // letter.
  if (short_name != '\0' && short_name == spec.help_short_name) {
    read.role = Word::Role::kHelp;
  } else if (short_name != '\0' && FindShort(spec, short_name) != nullptr) {
    read.role = Word::Role::kOption;
    read.option = FindShort(spec, short_name);
    read.name = word;
  } else if (takes_operands) {
    // In a command with operands, a single-dash word that the table does not know, such as "-" or
    // "-5", is an operand and not an error.
    read.role = Word::Role::kOperand;
  } else if (spec.wording == CommandSpec::Wording::kPlain && word.starts_with("-")) {
    return Status::InvalidArgument("unknown option " + std::string(word));
  } else {
    return Status::InvalidArgument("unexpected argument " + Quoted(spec, word));
  }
  return read;
}

// The value of option `word`: its inline value, or the next word of `args`
// (at `next`, which is then moved past it) when the option takes one.
StatusOr<std::string> OptionValue(const CommandSpec& spec, const Word& word,
                                  std::span<const std::string> args, size_t& next) {
  const OptionSpec& option = *word.option;
  switch (option.kind) {
    case OptionSpec::Kind::kFlag:
      if (word.inline_value)
        return Status::InvalidArgument("option " + Quoted(spec, word.name) + " takes no value");
      return std::string();
    case OptionSpec::Kind::kValue:
    case OptionSpec::Kind::kFile: {
      std::string value;
      if (word.inline_value) {
        value = *word.inline_value;
      } else if (next < args.size()) {
        // The next word is taken whatever it looks like: "--out --help" gives the option the value
        // "--help".
        value = args[next++];
      } else if (option.kind == OptionSpec::Kind::kFile &&
                 spec.wording == CommandSpec::Wording::kPlain) {
        return Status::InvalidArgument("option " + Quoted(spec, word.name) + " needs a file name");
      } else {
        return Status::InvalidArgument("option " + Quoted(spec, word.name) + " needs a value");
      }
      // Catches both "--out=" and an empty next word. A kValue option accepts the empty string.
      if (option.kind == OptionSpec::Kind::kFile && value.empty())
        return Status::InvalidArgument("option " + Quoted(spec, word.name) + " needs a file name");
      return value;
    }
    case OptionSpec::Kind::kOptionalValue:
      if (word.inline_value) return *word.inline_value;
      // A following word that starts with "--" is left for the parser as an option of its own,
      // while "-x" is taken as the value. With no value the option is stored as an empty string.
      if (next < args.size() && args[next].substr(0, 2) != "--") return args[next++];
      return std::string();
  }
  return std::string();
}

// Stores option `word` with its value into `out`, the value in its table's
// spelling when the option takes one of a few words.
Status StoreOption(const CommandSpec& spec, const Word& word, std::span<const std::string> args,
                   size_t& next, ParsedOptions& out) {
  const OptionSpec& option = *word.option;
  StatusOr<std::string> value = OptionValue(spec, word, args, next);
  if (!value.ok()) return value.status();
  // An optional value that was left out is empty and matches no table word, so it skips the check.
  if (!option.words.empty() &&
      !(option.kind == OptionSpec::Kind::kOptionalValue && value->empty())) {
    value = MatchWord(spec, word.name, option, *value);
    if (!value.ok()) return value.status();
  }
  out.Set(option.name, std::move(*value));
  return Status::Ok();
}

}  // namespace

StatusOr<ParsedOptions> ParseOptions(const CommandSpec& spec, std::span<const std::string> args) {
  ParsedOptions out;
  const bool takes_operands = !spec.operands.empty();
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& text = args[i];
    // The first "--" is dropped and makes the rest operands: "a -- -b --" gives "a", "-b" and
    // "--". In a command without operands it goes on to ReadWord, which rejects it.
    if (takes_operands && !options_ended && text == "--") {
      options_ended = true;
      continue;
    }
    if (takes_operands && options_ended) {
      out.AddOperand(text);
      continue;
    }
    StatusOr<Word> word = ReadWord(spec, text);
    if (!word.ok()) return word.status();
    switch (word->role) {
      case Word::Role::kHelp:
        // Parsing goes on after help, so a bad word later in the line still gives an error instead
        // of the help text.
        out.Set("help", "");
        break;
      case Word::Role::kOperand:
        out.AddOperand(text);
        break;
      case Word::Role::kOption: {
        size_t next = i + 1;
        if (Status stored = StoreOption(spec, *word, args, next, out); !stored.ok()) return stored;
        // Makes up for the loop's ++i. With i = 2 and a value in word 3, `next` ends at 4, i
        // becomes 3 and the loop goes on at 4. Without a separate value `next` stays 3 and i stays
        // 2.
        i = next - 1;
        break;
      }
    }
  }
  return out;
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
  // A null `settings` leaves the section out.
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

// Includes the command's name, so that the hint reads "Try 'program command --help'" and leads to
// the help of that command.
int ReportUsageError(const CommandSpec& spec, std::string_view error) {
  std::string program(spec.program);
  if (!spec.name.empty()) program += " " + std::string(spec.name);
  return ReportUsageError(program, error);
}

// The result starts with "; " so that it can be appended straight to an error text, and is empty
// when no known word is near.
std::string DidYouMean(std::string_view word, std::span<const std::string_view> known) {
  const std::optional<std::string_view> nearest = NearestWord(word, known);
  return nearest ? "; did you mean " + std::string(*nearest) + "?" : "";
}

std::optional<int32_t> ParseWholeNumberWord(std::string_view text) {
  if (text.starts_with('+')) return std::nullopt;
  return ParseInt32(text);
}

// An empty result means that the command should go on; a number is the exit code to end with.
// `options` is filled before `check` runs, so `check` may read it through a reference. Help is
// answered before `check`, so it is shown even when the options would fail there.
std::optional<int> StartCommand(const CommandSpec& spec, std::span<const std::string> args,
                                ParsedOptions& options, const std::function<Status()>& check) {
  StatusOr<ParsedOptions> parsed = ParseOptions(spec, args);
  if (!parsed.ok()) return ReportUsageError(spec, parsed.status().message());
  options = std::move(*parsed);
  if (options.Has("help")) {
    std::cout << UsageText(spec);
    return kExitOk;
  }
  if (Status checked = check ? check() : Status::Ok(); !checked.ok())
    return ReportUsageError(spec, checked.message());
  return std::nullopt;
}

// `fallback` is returned as it is, without a test against `min` and `max`, so it may lie outside
// them to mark a missing option. Both limits are allowed values: with 1 to 100, "1" and "100"
// pass, while "0", "101" and "+5" give the same error.
StatusOr<int> ReadIntOption(const ParsedOptions& options, std::string_view name, int min, int max,
                            int fallback) {
  if (!options.Has(name)) return fallback;
  auto parsed = ParseWholeNumberWord(options.Value(name));
  if (!parsed || *parsed < min || *parsed > max)
    return Status::InvalidArgument("option '--" + std::string(name) +
                                   "' takes a whole number from " + std::to_string(min) + " to " +
                                   std::to_string(max));
  return *parsed;
}

}  // namespace common
