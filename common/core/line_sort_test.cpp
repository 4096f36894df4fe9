/*
 * Checks LineSortKey by itself, then SortLines on top of it, against lists written by hand and
 * against std::sort. The decimal separator is passed as an argument, so no result depends on the
 * system's settings. Sorting moves the original lines and never replaces them by their keys, so
 * expected lists keep blanks and non-numeric text.
 */
#include "common/core/line_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace common {
namespace {

TEST(LineSortKeyTest, GivesTheKeyOfEachKind) {
  struct Case {
    const char* line;
    int kind;
    char separator;
    const char* key;
  } cases[] = {
      {" 42 ", kKeyInteger, '.', "000000042"},
      {"x", kKeyInteger, '.', "000000000"},
      {"-5", kKeyInteger, '.', "-000000005"},
      {"+7", kKeyInteger, '.', "000000007"},
      {"\t1234567890\r", kKeyInteger, '.', "1234567890"},
      {"99999999999", kKeyInteger, '.', "000000000"},  // beyond 32 bits
      {"3.5", kKeyDecimal, '.', "000000003.500000"},
      {"3,5", kKeyDecimal, ',', "000000003,500000"},
      {"3.5", kKeyDecimal, ',', "0.00"},
      {"abc", kKeyDecimal, '.', "0.00"},
      {"-2.25", kKeyDecimal, '.', "-000000002.250000"},
      {" 1.25 ", kKeyDecimal, '.', "000000001.250000"},
      {"Abc ", kKeyText, '.', "Abc "},
      {"anything", 7, '.', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(LineSortKey(c.line, c.kind, c.separator), c.key);
  }
}

TEST(SortLinesTest, SortsARangeByByteOrder) {
  std::vector<std::string> lines = {"b", "a", "c"};
  SortLines(lines, 0, 2, kKeyText, '.');
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));

  lines = {"b", "a", "c"};
  SortLines(lines, 0, -1, kKeyText, '.');
  EXPECT_EQ(lines, (std::vector<std::string>{"b", "a", "c"}));

  // Bytes compare unsigned and case-sensitively; a prefix sorts first.
  lines = {"\xE4", "b", "B", "ba", "b"};
  SortLines(lines, 0, 4, kKeyText, '.');
  EXPECT_EQ(lines, (std::vector<std::string>{"B", "b", "b", "ba", "\xE4"}));

  // Only the given range moves.
  lines = {"z", "c", "b", "a", "0"};
  SortLines(lines, 1, 3, kKeyText, '.');
  EXPECT_EQ(lines, (std::vector<std::string>{"z", "a", "b", "c", "0"}));
}

TEST(SortLinesTest, SortsByNumericKeys) {
  // The keys are 000000010, 000000009, 000000000 and 000000100, so "x" comes first as 0; by plain
  // text it would come last.
  std::vector<std::string> lines = {"10", " 9", "x", "100"};
  SortLines(lines, 0, 3, kKeyInteger, '.');
  EXPECT_EQ(lines, (std::vector<std::string>{"x", " 9", "10", "100"}));
}

TEST(SortLinesTest, AgreesWithStdSortOnLargeRandomLists) {
  std::mt19937 random(7);
  for (int size : {2, 3, 17, 1000, 20000}) {
    SCOPED_TRACE(size);
    std::vector<std::string> lines;
    // Drawing from size / 2 + 1 values forces duplicates from size 3 on: 20000 lines share 10001
    // values. Equal text keys mean identical lines, so the undefined order of ties cannot make the
    // comparison with std::sort fail.
    for (int i = 0; i < size; ++i) lines.push_back(std::to_string(random() % (size / 2 + 1)));
    std::vector<std::string> expected = lines;
    std::sort(expected.begin(), expected.end());
    SortLines(lines, 0, size - 1, kKeyText, '.');
    EXPECT_EQ(lines, expected);
  }
  // Sorted and reversed input must not exhaust the stack.
  std::vector<std::string> sorted;
  // Starting at 1000000 keeps every number at seven digits, so byte order equals numeric order and
  // the list is already sorted.
  for (int i = 0; i < 200000; ++i) sorted.push_back(std::to_string(1000000 + i));
  std::vector<std::string> reversed(sorted.rbegin(), sorted.rend());
  SortLines(reversed, 0, static_cast<int>(reversed.size()) - 1, kKeyText, '.');
  EXPECT_EQ(reversed, sorted);
}

}  // namespace
}  // namespace common
