/*
 * Checks ParseOptions, UsageText and ReadIntOption against tables of cases. Two specs carry the
 * same options: the first takes operands and keeps the default quoted wording, the second is a
 * copy that takes none, shows words bare and knows "-h". Rows that should parse go through
 * ExpectAccepted, while refused ones are compared with the exact error text, so a change of
 * wording in the parser has to be made here too. The usage test alters the second spec by option
 * index and therefore depends on the order of the options in the first.
 */
#include "common/core/command_line.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace common {
namespace {

using Kind = OptionSpec::Kind;

// A command with one option of every kind, one with a short name, that
// takes operands.
CommandSpec CopyCommand() {
  // Fields not named here keep their defaults, so the wording is kQuoted and "-h" has no meaning.
  // The usage test changes options[0] and options[3], so a new option belongs at the end.
  return {
      .program = "tool",
      .name = "copy",
      .summary = "Copies.",
      .options = {{"verbose", Kind::kFlag, "", "say more", 'v'},
                  {"count", Kind::kValue, "N", "how many"},
                  {"target", Kind::kFile, "FILE", "where to"},
                  {"filter", Kind::kOptionalValue, "CODE", "keep only CODE"},
                  {"level", Kind::kValue, "L", "how deep", 'l'},
                  {"colour", Kind::kValue, "NAME", "red or blue", '\0', {"red", "blue"}}},
      .operands = "FILE...",
  };
}

// The same options, no operands, words at fault shown bare, "-h" for help.
CommandSpec BareProgram() {
  // Starting from a copy means that an option added to CopyCommand is tested under both wordings.
  CommandSpec spec = CopyCommand();
  spec.name = "";
  spec.operands = "";
  spec.wording = CommandSpec::Wording::kPlain;
  spec.help_short_name = 'h';
  return spec;
}

// One command line and what it should give. `values` holds every option expected to be set, with
// "" for a flag; an option missing from it is expected to be absent.
struct Accepted {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> values;
  std::vector<std::string> operands;
};

// Checks both directions: what the row lists must be there, and what it does not list must not.
void ExpectAccepted(const CommandSpec& spec, const Accepted& c) {
  SCOPED_TRACE(c.name);
  StatusOr<ParsedOptions> read = ParseOptions(spec, c.args);
  // A failed ASSERT returns from this function only, so the caller's loop still goes on to the
  // next row, and *read is not reached without a value.
  ASSERT_TRUE(read.ok()) << read.status().message();
  const ParsedOptions& parsed = *read;
  for (const auto& [name, value] : c.values) {
    EXPECT_TRUE(parsed.Has(name)) << name;
    // The fallback "unset" tells an option stored with an empty value from one that was never
    // stored.
    EXPECT_EQ(parsed.Value(name, "unset"), value) << name;
  }
  // These names repeat CopyCommand's options plus the built-in "help". An option added there is
  // not checked for absence until it is added here.
  for (const char* name : {"verbose", "count", "target", "filter", "level", "colour", "help"}) {
    if (c.values.count(name) == 0) {
      EXPECT_FALSE(parsed.Has(name)) << name;
    }
  }
  EXPECT_EQ(parsed.operands(), c.operands);
}

TEST(CommandLineTest, ReadsEachFormOfOption) {
  // "--count --x" and "--filter --verbose" show the difference between the kinds: a required value
  // takes the next word even if it begins with "--", an optional one leaves it to be read as an
  // option.
  const Accepted cases[] = {
      {"nothing", {}, {}, {}},
      {"flag", {"--verbose"}, {{"verbose", ""}}, {}},
      {"short flag", {"-v"}, {{"verbose", ""}}, {}},
      {"value in the next word", {"--count", "3"}, {{"count", "3"}}, {}},
      {"value after =", {"--count=3"}, {{"count", "3"}}, {}},
      {"value that begins with --", {"--count", "--x"}, {{"count", "--x"}}, {}},
      {"empty value", {"--count="}, {{"count", ""}}, {}},
      {"short option's value", {"-l", "2"}, {{"level", "2"}}, {}},
      {"file", {"--target", "a b.ovl"}, {{"target", "a b.ovl"}}, {}},
      {"file after =", {"--target=x=y"}, {{"target", "x=y"}}, {}},
      {"optional value given", {"--filter", "262"}, {{"filter", "262"}}, {}},
      {"optional value left out at the end", {"--filter"}, {{"filter", ""}}, {}},
      {"optional value left out before an option",
       {"--filter", "--verbose"}, {{"filter", ""}, {"verbose", ""}}, {}},
      {"optional value after =", {"--filter="}, {{"filter", ""}}, {}},
      {"last of two wins", {"--count", "1", "--count=2"}, {{"count", "2"}}, {}},
      {"help", {"--help"}, {{"help", ""}}, {}},
      {"a word", {"--colour", "red"}, {{"colour", "red"}}, {}},
      {"a word in capitals, kept as the table spells it", {"--colour=BLUE"}, {{"colour", "blue"}}, {}},
      {"a word in mixed case", {"--colour", "Red"}, {{"colour", "red"}}, {}},
  };
  // Both specs must read these rows alike, so no row may hold an operand: BareProgram would refuse
  // it.
  for (const Accepted& c : cases) {
    ExpectAccepted(CopyCommand(), c);
    ExpectAccepted(BareProgram(), c);
  }
}

TEST(CommandLineTest, TakesOperandsInOrderAndAllAfterDoubleDash) {
  // The first "--" is dropped and ends the options; a second one after it is an ordinary operand.
  const Accepted cases[] = {
      {"plain words", {"a", "b"}, {}, {"a", "b"}},
      {"between options", {"a", "--verbose", "b"}, {{"verbose", ""}}, {"a", "b"}},
      {"a dash word that is no short option", {"-d", "-"}, {}, {"-d", "-"}},
      {"a short option is still one", {"-v", "a"}, {{"verbose", ""}}, {"a"}},
      {"after --", {"--", "--verbose", "-v", "--"}, {}, {"--verbose", "-v", "--"}},
      {"-h is no help here", {"-h"}, {}, {"-h"}},
  };
  for (const Accepted& c : cases) ExpectAccepted(CopyCommand(), c);
  // The same word that was an operand above is stored under "help" here, because this spec sets
  // help_short_name.
  ExpectAccepted(BareProgram(), {"-h asks for help", {"-h"}, {{"help", ""}}, {}});
}

TEST(CommandLineTest, RefusesWhatItCannotTakeNamingTheWord) {
  struct Refused {
    std::vector<std::string> args;
    const char* quoted;  // CopyCommand's error
    const char* bare;    // BareProgram's error
  };
  // A file option with its value missing and one with an empty value differ in quoted wording
  // ("needs a value", "needs a file name") but read the same in plain wording. "--size" and
  // "green" are too far from any known word to get a suggestion, unlike "--verbsoe" and "bleu".
  const Refused cases[] = {
      {{"--size"}, "unknown option '--size'", "unknown option --size"},
      {{"--size=3"}, "unknown option '--size'", "unknown option --size"},
      {{"--verbose=yes"}, "option '--verbose' takes no value", "option --verbose takes no value"},
      {{"--count"}, "option '--count' needs a value", "option --count needs a value"},
      {{"-l"}, "option '-l' needs a value", "option -l needs a value"},
      {{"--target"}, "option '--target' needs a value", "option --target needs a file name"},
      {{"--target="}, "option '--target' needs a file name", "option --target needs a file name"},
      {{"--target", ""}, "option '--target' needs a file name",
       "option --target needs a file name"},
      {{"--verbsoe"}, "unknown option '--verbsoe'; did you mean --verbose?",
       "unknown option --verbsoe; did you mean --verbose?"},
      {{"--hepl"}, "unknown option '--hepl'; did you mean --help?",
       "unknown option --hepl; did you mean --help?"},
      {{"--colour", "green"}, "option '--colour' takes red or blue, not \"green\"",
       "option --colour takes red or blue, not \"green\""},
      {{"--colour=bleu"}, "option '--colour' takes red or blue, not \"bleu\"; did you mean blue?",
       "option --colour takes red or blue, not \"bleu\"; did you mean blue?"},
      {{"--colour="}, "option '--colour' takes red or blue, not \"\"",
       "option --colour takes red or blue, not \"\""},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Held by value, since the StatusOr it comes from is gone after this statement.
    const Status quoted = ParseOptions(CopyCommand(), c.args).status();
    EXPECT_EQ(quoted.kind(), Status::Kind::kInvalidArgument);
    EXPECT_EQ(quoted.message(), c.quoted);
    EXPECT_EQ(ParseOptions(BareProgram(), c.args).status().message(), c.bare);
  }
  // Without operands, any other word is a stray one, or in plain wording an
  // unknown option when it looks like one.
  const std::pair<std::string, std::string> strays[] = {
      {"extra", "unexpected argument extra"},
      {"-x", "unknown option -x"},
      {"-", "unknown option -"},
      {"-platform", "unknown option -platform"},
  };
  for (const auto& [word, error] : strays) {
    SCOPED_TRACE(word);
    // The valid "-v" in front shows that the error names the stray word and not simply the first
    // one.
    EXPECT_EQ(ParseOptions(BareProgram(), std::vector<std::string>{"-v", word}).status().message(),
              error);
    // Only the wording is changed back. CopyCommand would not do here, as it takes these words as
    // operands.
    CommandSpec quoted = BareProgram();
    quoted.wording = CommandSpec::Wording::kQuoted;
    EXPECT_EQ(ParseOptions(quoted, std::vector<std::string>{"-v", word}).status().message(),
              "unexpected argument '" + word + "'");
  }
}

TEST(CommandLineTest, UsageListsOperandWordsOptionsSettingsAndNotes) {
  // The spec keeps only a pointer to this table, so it must live until UsageText has run.
  const SettingsTable settings{"tool.ini", "main",
                               {{"port", "2947", "the TCP port"},
                                {"device", "", "a device path;\nwins over port"},
                                {"position", "E9,99363 N53,55034 0 8", "sent when asked"}}};
  CommandSpec spec = BareProgram();
  spec.operands = "[-d]";
  spec.operand_words = {{"-d", "debug"}};
  // The two spaces after the line break are kept on top of the indent: help starts 26 characters
  // in, so "and more" starts at 28.
  spec.options[0].help = "say more,\n  and more";
  // Too long for the help column, so its help follows after two spaces instead of being aligned.
  // The "position" setting does the same in the settings list, whose column is 23.
  spec.options[3].name = "a-very-long-option-name";
  spec.settings = &settings;
  spec.notes = "Exit status: 0 done.\n";
  EXPECT_EQ(UsageText(spec),
            "usage: tool [-d] [--verbose] [--count N] [--target FILE] "
            "[--a-very-long-option-name [CODE]] [--level L] [--colour NAME]\n"
            "Copies.\n"
            "\n"
            "options:\n"
            "  -d                      debug\n"
            "  -v, --verbose           say more,\n"
            "                            and more\n"
            "  --count N               how many\n"
            "  --target FILE           where to\n"
            "  --a-very-long-option-name CODE  keep only CODE\n"
            "  -l, --level L           how deep\n"
            "  --colour NAME           red or blue\n"
            "  -h, --help              show this text\n"
            "\n"
            "tool.ini, section [main] (a missing file or key gives the default):\n"
            "  port=2947            the TCP port\n"
            "  device=              a device path;\n"
            "                       wins over port\n"
            "  position=E9,99363 N53,55034 0 8  sent when asked\n"
            "\n"
            "Exit status: 0 done.\n");
  // 24 is the length of the expected beginning, which shows the command name after the program's.
  EXPECT_EQ(UsageText(CopyCommand()).substr(0, 24), "usage: tool copy FILE...");
}

TEST(CommandLineTest, ReadsWholeNumbersWithinTheirRange) {
  struct Case {
    const char* text;
    std::optional<int> value;  // nullopt: refused
  };
  // With the range -5 to 11, "12" and "-6" are whole numbers just outside it, and "99999999999"
  // does not fit 32 bits. The other refused texts are not numbers in the accepted form, yet all
  // get the same message.
  const Case cases[] = {
      {"0", 0}, {"5", 5}, {"-5", -5}, {"12", std::nullopt}, {"-6", std::nullopt},
      {"", std::nullopt}, {"5x", std::nullopt}, {"99999999999", std::nullopt},
      {"+5", std::nullopt}, {"+-5", std::nullopt}, {" 5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ParsedOptions options;
    options.Set("count", c.text);
    // The fallback 99 lies outside the range, so it cannot be mistaken for a value that was read.
    const StatusOr<int> value = ReadIntOption(options, "count", -5, 11, 99);
    if (c.value) {
      ASSERT_TRUE(value.ok());
      EXPECT_EQ(*value, *c.value);
    } else {
      EXPECT_EQ(value.status().message(), "option '--count' takes a whole number from -5 to 11");
    }
  }
  // An option not given is its fallback, even one outside the range.
  ParsedOptions none;
  // Fallback 99 with the range 0 to 1: the limits apply to a given value only.
  const StatusOr<int> value = ReadIntOption(none, "count", 0, 1, 99);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 99);
}

}  // namespace
}  // namespace common
