/*
 * Checks ParseCommandLine with two tables, one of argument lists it must accept and one it must
 * refuse. Accepted lists are compared as whole CommandLine values, so a flag that is set by
 * mistake fails as surely as one that is missed.
 */
#include "display/core/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace display {
namespace {

// Passing {} as config_path gives an unset optional, which is not equal to an empty string.
CommandLine Parsed(bool help, bool print, bool decimal, std::optional<std::string> config_path) {
  CommandLine parsed;
  parsed.help = help;
  parsed.print = print;
  parsed.decimal = decimal;
  parsed.config_path = std::move(config_path);
  return parsed;
}

// The repeated "--config" case pins down that the last file wins: a.ini, then b.ini, leaves b.ini.
TEST(ViewerCommandLineTest, AcceptsTheViewersOptions) {
  struct AcceptedCase {
    std::vector<std::string> args;
    CommandLine expected;
  };
  // help, print, decimal, config file
  const AcceptedCase cases[] = {
      {{}, Parsed(false, false, false, {})},
      {{"--print"}, Parsed(false, true, false, {})},
      {{"--print", "--decimal"}, Parsed(false, true, true, {})},
      {{"--decimal"}, Parsed(false, false, true, {})},
      {{"--config", "car.ini", "--print"}, Parsed(false, true, false, "car.ini")},
      {{"--config=/etc/fixview.ini"}, Parsed(false, false, false, "/etc/fixview.ini")},
      {{"--config", "a.ini", "--config", "b.ini"}, Parsed(false, false, false, "b.ini")},
      {{"--help"}, Parsed(true, false, false, {})},
      {{"-h", "--print"}, Parsed(true, true, false, {})},
  };
  for (const AcceptedCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const common::StatusOr<CommandLine> parsed = ParseCommandLine(c.args);
    // ASSERT, not EXPECT: the next line dereferences the result, which needs a value.
    ASSERT_TRUE(parsed.ok()) << parsed.status().message();
    EXPECT_EQ(*parsed, c.expected);
  }
}

// An empty file name counts as a missing one in both spellings, and Qt's own "-platform" is
// refused like any unknown option.
TEST(ViewerCommandLineTest, RejectsWhatItDoesNotKnow) {
  const std::vector<std::string> rejected[] = {
      {"--config"}, {"--config", ""}, {"--config="}, {"--prnt"}, {"-p"}, {"monitor.ini"},
      {"--print", "extra"}, {"-platform", "offscreen"},
  };
  for (const std::vector<std::string>& args : rejected) {
    SCOPED_TRACE(testing::PrintToString(args));
    const common::Status status = ParseCommandLine(args).status();
    EXPECT_EQ(status.kind(), common::Status::Kind::kInvalidArgument);
    // Only the presence of a message is checked, so its wording can change freely.
    EXPECT_FALSE(status.message().empty());
  }
}

}  // namespace
}  // namespace display
