/*
 * Runs the splitter over a table of texts and compares the returned count and the content of every
 * slot, used or not. A second test splits at a byte above 0x7F.
 */
#include "common/core/split_fields.h"

#include <gtest/gtest.h>

#include <vector>

namespace common {
namespace {

struct SplitCase {
  const char* name;
  std::string_view text;
  const char* delimiters;
  bool merge;
  // Index of the last slot: 2 gives the case three slots.
  int highest;
  std::vector<std::string> fields;  // the stored fields; the rest must be empty
};

TEST(SplitFieldsTest, MatchesTheTableOfCases) {
  // Unmerged, a delimiter closes a field and the end of the text right after it opens no new one,
  // so "a," gives one field and "a,," two. Merged, leading and repeated delimiters yield no empty
  // fields.
  const SplitCase cases[] = {
      {"empty", "", ",", false, 3, {}},
      {"empty merged", "", ",", true, 3, {}},
      {"adjacent delimiters", "a,,b", ",", false, 3, {"a", "", "b"}},
      {"adjacent delimiters merged", "a,,b", ",", true, 3, {"a", "b"}},
      {"leading delimiter", ",a", ",", false, 3, {"", "a"}},
      {"leading delimiter merged", ",a", ",", true, 3, {"a"}},
      {"trailing delimiter", "a,", ",", false, 3, {"a"}},
      {"two trailing delimiters", "a,,", ",", false, 3, {"a", ""}},
      {"lone delimiter", ",", ",", false, 3, {""}},
      {"lone delimiter merged", ",", ",", true, 3, {}},
      {"more fields than slots", "a,b,c,d,e", ",", false, 2, {"a", "b", "c"}},
      {"slots full at a trailing delimiter", "a,b,c,", ",", false, 2, {"a", "b", "c"}},
      {"one slot", "abc,def", ",", false, 0, {"abc"}},
      {"blank-separated record", "200 123456 E8.12345 N50.12345 12 7", " ", true, 7,
       {"200", "123456", "E8.12345", "N50.12345", "12", "7"}},
      {"mixed delimiter set", " \ta;;b \t c", " \t;", true, 13, {"a", "b", "c"}},
      {"nmea sentence", "$GPGGA,1,,N\r", ",", false, 15, {"$GPGGA", "1", "", "N\r"}},
      {"nul is an ordinary character", std::string_view("a\0b,c", 5), ",", false, 3,
       {std::string("a\0b", 3), "c"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled beforehand so that a slot the call leaves untouched fails the comparison.
    std::vector<std::string> slots(c.highest + 1, "stale");
    int n = SplitFields(c.text, slots, c.merge, MakeDelimiterSet(c.delimiters));
    // Stops the test on a wrong count, which also keeps c.fields[i] below in bounds.
    ASSERT_EQ(n, static_cast<int>(c.fields.size()));
    for (int i = 0; i <= c.highest; ++i) {
      std::string expected = i < n ? c.fields[i] : "";
      EXPECT_EQ(slots[i], expected) << "slot " << i;
    }
  }
}

TEST(SplitFieldsTest, HighBytesCanBeDelimiters) {
  std::vector<std::string> slots(4);
  // The literal is in two parts because b is a hex digit and would be read into the \xA7 escape.
  int n = SplitFields("a\xA7" "b", slots, false, MakeDelimiterSet("\xA7"));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(slots[1], "b");
}

}  // namespace
}  // namespace common
