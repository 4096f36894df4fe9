#include "common/core/line_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/core/testing/line_reading.h"
#include "common/core/testing/memory_source.h"

namespace common {
namespace {

using testing::MemorySource;
using testing::ReadAllLines;
using testing::ReadLines;

// The lines of a reader that must come to its end without an error.
std::vector<std::string> AllLines(LineReader& reader) {
  const ReadLines read = ReadAllLines(reader);
  EXPECT_TRUE(read.error.ok()) << read.error.message();
  return read.lines;
}

// The next line, which must be there.
std::string NextLine(LineReader& reader) {
  const StatusOr<std::optional<std::string_view>> line = reader.ReadLine();
  EXPECT_TRUE(line.ok()) << line.status().message();
  EXPECT_TRUE(line.ok() && line->has_value());
  return line.ok() && *line ? std::string(**line) : std::string();
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

// Every case is read in pieces of one byte, of three, of a little less than
// the reader's buffer, and whole.
constexpr size_t kChunks[] = {1, 3, (128 << 10) - 1, size_t{1} << 30};

TEST(LineReaderTest, SplitsAtLfAndDropsTheCrBeforeIt) {
  const Case cases[] = {
      {"empty source", "", {}},
      {"CR LF", "a 1\r\nb 2\r\n", {"a 1", "b 2"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"no final line end", "a\r\nb", {"a", "b"}},
      {"CR as the last byte", "a\r\nb\r", {"a", "b"}},
      {"empty lines inside", "a\n\n\r\nb\n", {"a", "", "", "b"}},
      {"a single line end", "\r\n", {""}},
      {"a lone CR stays in its line", "a\rb\nc\r\r\n", {"a\rb", "c\r"}},
      {"NUL bytes are text", std::string("a\0b\n\0", 5), {std::string("a\0b", 3), std::string(1, '\0')}},
      {"a byte-order mark is read past", "\xEF\xBB\xBF[A]\r\nb\n", {"[A]", "b"}},
      {"a byte-order mark alone", "\xEF\xBB\xBF", {""}},
      {"only at the very start", "a\n\xEF\xBB\xBF" "b\n", {"a", "\xEF\xBB\xBF" "b"}},
      {"part of a mark is text", "\xEF\xBB" "a\n", {"\xEF\xBB" "a"}},
  };
  for (const Case& c : cases) {
    for (size_t chunk : kChunks) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      LineReader reader(std::make_unique<MemorySource>(c.bytes, chunk), "f", 100);
      EXPECT_EQ(AllLines(reader), c.lines);
    }
  }
}

TEST(LineReaderTest, ALineOverTheLimitReadsAsAnEmptyLine) {
  // Limit 8: the line end never counts, and the lines after a skipped one
  // read as they are, wherever the reads cut them.
  const std::string huge(1 << 20, 'x');
  const Case cases[] = {
      {"at the limit", "a\n12345678\r\nb\n", {"a", "12345678", "b"}},
      {"one byte over", "a\n123456789\nb\n", {"a", "", "b"}},
      {"one byte over with CR LF", "a\n123456789\r\nb\n", {"a", "", "b"}},
      {"a lone CR counts", "a\n1234567\r8\nb\n", {"a", "", "b"}},
      {"over the limit, then a short line cut by the reads", huge + "\r\nshort\r\n", {"", "short"}},
      {"two in a row", huge + "\n" + huge + "\nz", {"", "", "z"}},
      {"the last line, without its end", "a\n" + huge, {"a", ""}},
      {"the last line, with its end", "a\n" + huge + "\r\n", {"a", ""}},
  };
  for (const Case& c : cases) {
    for (size_t chunk : kChunks) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      LineReader reader(std::make_unique<MemorySource>(c.bytes, chunk), "f", 8);
      EXPECT_EQ(AllLines(reader), c.lines);
    }
  }
}

TEST(LineReaderTest, WithoutALimitEveryLineComesWhole) {
  // Lines longer than the buffer, which grows for them.
  const std::string long_line(300 << 10, 'l');
  const std::string longer_line(3 << 20, 'L');
  const Case cases[] = {
      {"long lines between short ones", "a\r\n" + long_line + "\r\nb\n" + longer_line + "\nc",
       {"a", long_line, "b", longer_line, "c"}},
      {"a long last line without its end", "a\n" + longer_line + "\r", {"a", longer_line}},
  };
  for (const Case& c : cases) {
    for (size_t chunk : {size_t{4096}, size_t{1} << 30}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      LineReader reader(std::make_unique<MemorySource>(c.bytes, chunk), "f",
                        LineReader::kNoLineLimit);
      EXPECT_EQ(AllLines(reader), c.lines);
    }
  }
}

TEST(LineReaderTest, AReadErrorEndsReadingAndNamesTheSource) {
  // Every read fails from byte 5 on: "a" and "b" come, "c" never does,
  // however often the caller tries again.
  LineReader reader(std::make_unique<MemorySource>("a\nb\nc\n", 1, 5), "./x.log", 100);
  const ReadLines read = ReadAllLines(reader);
  EXPECT_EQ(read.lines, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(read.error.message(), "Cannot read file ./x.log: Input/output error");
  for (int again = 0; again < 2; ++again) {
    const StatusOr<std::optional<std::string_view>> line = reader.ReadLine();
    ASSERT_FALSE(line.ok());
    EXPECT_EQ(line.status().message(), "Cannot read file ./x.log: Input/output error");
  }
}

TEST(LineReaderTest, TellsEachLineEndAndTheByteOrderMark) {
  // What a reader that writes the text back needs to put every byte back.
  const std::string bytes = "\xEF\xBB\xBF" "a\r\nb\nc\rd\r";
  for (size_t chunk : kChunks) {
    SCOPED_TRACE(chunk);
    LineReader reader(std::make_unique<MemorySource>(bytes, chunk), "f", 100);
    std::string rebuilt;
    for (;;) {
      const StatusOr<std::optional<std::string_view>> line = reader.ReadLine();
      ASSERT_TRUE(line.ok()) << line.status().message();
      if (!*line) break;
      rebuilt += **line;
      rebuilt += reader.line_end();
    }
    EXPECT_TRUE(reader.byte_order_mark());
    EXPECT_EQ("\xEF\xBB\xBF" + rebuilt, bytes);
    ASSERT_TRUE(reader.Rewind().ok());
    EXPECT_EQ(NextLine(reader), "a");  // read past again after a rewind
    EXPECT_TRUE(reader.byte_order_mark());
  }
  LineReader plain(std::make_unique<MemorySource>("a", 1), "f", 100);
  ASSERT_EQ(NextLine(plain), "a");
  EXPECT_FALSE(plain.byte_order_mark());
  EXPECT_EQ(plain.line_end(), "");
}

TEST(LineReaderTest, RewindStartsAgainAtTheFirstLine) {
  // Also in the middle of an overlong line that is being skipped.
  for (const std::string& bytes : {std::string("a\nb\n"), std::string("a\nb\n") + std::string(100, 'x')}) {
    LineReader reader(std::make_unique<MemorySource>(bytes, 2), "f", 8);
    ASSERT_EQ(NextLine(reader), "a");
    ASSERT_TRUE(reader.Rewind().ok());
    EXPECT_EQ(AllLines(reader).front(), "a");
    ASSERT_TRUE(reader.Rewind().ok());
    std::vector<std::string> lines = AllLines(reader);
    EXPECT_EQ(lines.size(), bytes.size() > 4 ? 3u : 2u);
  }
}

}  // namespace
}  // namespace common
