/*
 * Runs LowerCaseFirstLetter over a table of texts and compares each result with the text expected.
 */
#include "common/core/text_case.h"

#include <gtest/gtest.h>

#include <string>

namespace common {
namespace {

TEST(LowerCaseFirstLetterTest, LowersOnlyAnAsciiCapitalAtTheStart) {
  struct Case {
    const char* name;
    std::string reason;
    std::string lowered;
  };
  // '@' (0x40) stands just below 'A' (0x41), so a range that began one too early would turn it
  // into '`'. The byte 0xC3 lies above 'Z' and must stay.
  const Case cases[] = {
      {"a system reason", "Not a directory", "not a directory"},
      {"an acronym further on stays", "Host GPS01 not found", "host GPS01 not found"},
      {"already lower case", "connection refused", "connection refused"},
      {"a digit first", "404 Not Found", "404 Not Found"},
      {"a capital outside ASCII stays", "\xC3\x84nderung", "\xC3\x84nderung"},
      {"the letters around A to Z", "@[", "@["},
      {"one letter", "Z", "z"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LowerCaseFirstLetter(c.reason), c.lowered);
  }
}

}  // namespace
}  // namespace common
