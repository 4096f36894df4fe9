/*
 * Feeds LineAssembler byte streams cut into chosen reads and checks which read completes which
 * line and what stays buffered. The cases cover both line ends, the cap, and the dropping of
 * overlong lines, including line ends split between two reads. Each case starts with a new
 * assembler, because unfinished bytes and the dropping state outlive a read.
 */
#include "display/core/line_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace display {
namespace {

using namespace std::string_literals;

constexpr size_t kCap = LineAssembler::kReceiveBufferCap;

// Feeds `reads` in order; the lines each read completed, "|" after each read.
std::vector<std::string> Feed(LineAssembler& assembler, const std::vector<std::string>& reads) {
  std::vector<std::string> events;
  for (const std::string& read : reads) {
    // Moving out of the lines is fine, as the returned vector is a temporary that lives until the
    // loop ends. A line that is itself "|" could not be told from the marker, so new cases should
    // not contain one.
    for (std::string& line : assembler.Append(read)) events.push_back(std::move(line));
    events.emplace_back("|");
  }
  return events;
}

// The place of the "|" tells when a line came out: {"|", "a", "|"} means the first read completed
// nothing and the second completed "a".
struct AssemblyCase {
  const char* name;
  std::vector<std::string> reads;
  std::vector<std::string> events;  // lines, "|" after each read
  std::string left;                 // ReceiveBuffer afterwards
};

TEST(LineAssemblerTest, CutsLinesAtCrLfOnly) {
  // The texts with a NUL need the s suffix: built from a plain literal, the string would end at
  // the NUL and the bytes after it would go untested.
  const AssemblyCase cases[] = {
      {"one line in one read", {"200 1 E8 N50 1 7\r\n"}, {"200 1 E8 N50 1 7", "|"}, ""},
      {"line in two pieces is handled once, when complete",
       {"200 1234", "56 E8.1 N50.1 12 7\r\n"},
       {"|", "200 123456 E8.1 N50.1 12 7", "|"},
       ""},
      {"CR ending one read pairs with LF starting the next",
       {"101 a\r", "\n102 b\r\n"},
       {"|", "101 a", "102 b", "|"},
       ""},
      {"two lines in one read, in order", {"101 a\r\n102 b\r\n"}, {"101 a", "102 b", "|"}, ""},
      {"lone CR and lone LF stay in the line", {"a\rb\nc\r\n"}, {"a\rb\nc", "|"}, ""},
      {"LF CR is no line end", {"a\n\rb"}, {"|"}, "a\n\rb"},
      {"CR CR LF leaves one CR in the line", {"a\r\r\n"}, {"a\r", "|"}, ""},
      {"empty lines", {"\r\n\r\n"}, {"", "", "|"}, ""},
      {"unfinished line waits", {"200 12", "3"}, {"|", "|"}, "200 123"},
      {"NUL and high bytes are ordinary", {"a\0\xFF\xB0\r\n"s}, {"a\0\xFF\xB0"s, "|"}, ""},
      {"empty read", {""}, {"|"}, ""},
  };
  for (const AssemblyCase& c : cases) {
    SCOPED_TRACE(c.name);
    LineAssembler assembler;
    EXPECT_EQ(Feed(assembler, c.reads), c.events);
    EXPECT_EQ(assembler.ReceiveBuffer(), c.left);
  }
}

// A peer that never ends a line: memory stays bounded, and once it does end
// the line, nothing of it is taken for a line of its own.
TEST(LineAssemblerTest, PeerThatNeverEndsALineCannotExhaustMemory) {
  LineAssembler assembler;
  const std::string read(2048, 'x');
  // 32 reads of 2048 bytes fill the buffer to exactly the cap, which is still allowed. The 33rd
  // goes over it, and from then on each read is thrown away as it comes.
  for (int i = 0; i < 200; ++i) {  // 400 KiB
    ASSERT_TRUE(assembler.Append(read).empty());
    ASSERT_LE(assembler.ReceiveBuffer().size(), kCap + read.size());
  }
  EXPECT_TRUE(assembler.DroppingOverlongLine());
  // The first CR LF only ends the dropped line, so "tail of it" is not handed on; the line after
  // it in the same read is.
  EXPECT_EQ(Feed(assembler, {"tail of it\r\n200 123456 E8.1 N50.1 12 7\r\n"}),
            (std::vector<std::string>{"200 123456 E8.1 N50.1 12 7", "|"}));
  EXPECT_FALSE(assembler.DroppingOverlongLine());
}

// Whether a long line is handed on depends on its length alone, not on how
// the bytes were cut into reads.
TEST(LineAssemblerTest, LinesLongerThanTheCapAreDroppedHoweverTheyArrive) {
  struct CapCase {
    const char* name;
    size_t length;
    size_t read_size;
    bool handed_on;
  };
  // A read size of 1 << 20 delivers the whole stream at once. In the "one over" rows the line end
  // arrives in the same read that passes the cap, so Append skips the line by its length; only the
  // last row enters the dropping state, at its 33rd read.
  const CapCase cases[] = {
      {"at the cap, one read", kCap, 1 << 20, true},
      {"at the cap, reads of 2048", kCap, 2048, true},
      {"one over, one read", kCap + 1, 1 << 20, false},
      {"one over, reads of 2048", kCap + 1, 2048, false},
      {"one over, odd reads", kCap + 1, 997, false},
      {"far over, reads of 2048", 3 * kCap, 2048, false},
  };
  for (const CapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stream = std::string(c.length, 'y') + "\r\n" + "501 000000   -1 0\r\n";
    LineAssembler assembler;
    std::vector<std::string> lines;
    for (size_t at = 0; at < stream.size(); at += c.read_size) {
      for (std::string& line : assembler.Append(stream.substr(at, c.read_size))) {
        lines.push_back(std::move(line));
      }
    }
    // Fatal on purpose: the checks below index into lines and call back(), which is undefined on
    // an empty vector.
    ASSERT_EQ(lines.size(), c.handed_on ? 2u : 1u);
    if (c.handed_on) {
      EXPECT_EQ(lines[0].size(), c.length);
    }
    EXPECT_EQ(lines.back(), "501 000000   -1 0");
    EXPECT_EQ(assembler.ReceiveBuffer(), "");
  }
}

// In the first case the buffer is emptied except for its CR, which pairs with the LF that opens
// the next read. Without that CR the dropped line would run on to the next CR LF and swallow "101
// next".
TEST(LineAssemblerTest, DroppedLineEndsAtACrLfSplitAcrossReads) {
  const AssemblyCase cases[] = {
      {"CR at the end of the overflowing read",
       {std::string(kCap + 10, 'z') + "\r", "\n101 next\r\n"},
       {"|", "101 next", "|"},
       ""},
      {"CR at the end of a later read",
       {std::string(kCap + 10, 'z'), "more\r", "\n101 next\r\n"},
       {"|", "|", "101 next", "|"},
       ""},
      {"lone LF does not end the dropped line",
       {std::string(kCap + 10, 'z'), "\n101 not a line\r\n102 next\r\n"},
       {"|", "102 next", "|"},
       ""},
  };
  for (const AssemblyCase& c : cases) {
    SCOPED_TRACE(c.name);
    LineAssembler assembler;
    EXPECT_EQ(Feed(assembler, c.reads), c.events);
    EXPECT_EQ(assembler.ReceiveBuffer(), c.left);
  }
}

// JSON servers end their lines in LF, most with a CR before it.
TEST(LineAssemblerTest, JsonLinesEndAtLf) {
  // Only the one CR right before the LF is removed, so "a\rb\r\r\n" gives "a\rb\r". In the last
  // case the first 51200 bytes fit under the cap and wait; the second read brings 102400 and
  // starts the dropping.
  const AssemblyCase cases[] = {
      {"CR LF", {"{\"a\":1}\r\n{\"b\":2}\r\n"}, {"{\"a\":1}", "{\"b\":2}", "|"}, ""},
      {"LF alone", {"{\"a\":1}\n{\"b\"", ":2}\n"}, {"{\"a\":1}", "|", "{\"b\":2}", "|"}, ""},
      {"CR ending one read, LF starting the next", {"{}\r", "\n"}, {"|", "{}", "|"}, ""},
      {"a CR elsewhere stays", {"a\rb\r\r\n"}, {"a\rb\r", "|"}, ""},
      {"an empty line", {"\r\n\n"}, {"", "", "|"}, ""},
      {"a 100 KB line is dropped, the next one kept",
       {std::string(50 * 1024, '{'), std::string(50 * 1024, '['), "]\r\n{}\r\n"},
       {"|", "|", "{}", "|"},
       ""},
  };
  for (const AssemblyCase& c : cases) {
    SCOPED_TRACE(c.name);
    LineAssembler assembler;
    // Set before the first read, since a new assembler cuts at CR LF and would leave the lines
    // with a bare LF uncut.
    assembler.SetLineEnd(LineAssembler::LineEnd::kLf);
    EXPECT_EQ(Feed(assembler, c.reads), c.events);
    EXPECT_EQ(assembler.ReceiveBuffer(), c.left);
    EXPECT_LE(assembler.ReceiveBuffer().size(), kCap);
  }
}

}  // namespace
}  // namespace display
