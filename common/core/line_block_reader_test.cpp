#include "common/core/line_block_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/core/testing/temp_folder.h"

namespace common {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

// The blocks a reader of `block_size`, reading `read_size` at a time, gives
// for a file of `content`.
std::vector<std::string> BlocksOf(const std::string& content, size_t block_size, size_t read_size) {
  TempFolder folder;
  WriteBytes(folder.File("f"), content);
  int fd = ::open(folder.File("f").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  std::vector<std::string> blocks;
  {
    LineBlockReader reader(fd, block_size, read_size);
    LineBlockReader::Block block;
    while (reader.Next(block)) blocks.emplace_back(block.bytes.get(), block.size);
    EXPECT_EQ(reader.error(), 0);
  }
  ::close(fd);
  return blocks;
}

TEST(LineBlockReaderTest, BlocksEndAtLineEndsAndMakeUpTheFile) {
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty file", ""},
      {"CR LF lines", "[A]\r\nk=v\r\nlonger=value\r\n\r\n[B]\r\nx=1\r\n"},
      {"LF and CR lines", "a\nbb\rccc\r\ndddd\neeeee\rf\n"},
      {"only CR", "one\rtwo\rthree\rfour\rfive\r"},
      {"a line longer than a block", "short\r\n" + std::string(50, 'x') + "\r\nend\r\n"},
      {"no line end at the end", "a=1\r\nb=2\r\nlast line without end"},
      {"CR as the last byte", "a=1\r\nb=2\r"},
      {"CR LF across a block's end, no LF before it", "abcdefg\r\nxyz\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> blocks = BlocksOf(c.content, 8, 3);
    std::string joined;
    for (size_t i = 0; i < blocks.size(); ++i) {
      ASSERT_FALSE(blocks[i].empty());
      joined += blocks[i];
      if (i + 1 == blocks.size()) break;
      // Not the last: ends at a line end, and never between the CR and LF
      // of a CR LF.
      const char last = blocks[i].back();
      EXPECT_TRUE(last == '\n' || (last == '\r' && blocks[i + 1].front() != '\n')) << i;
    }
    EXPECT_EQ(joined, c.content);
    if (c.content.size() > 16) {
      EXPECT_GE(blocks.size(), 2u);  // the blocks were small indeed
    }
  }
}

TEST(LineBlockReaderTest, ReportsAReadError) {
  // A folder opens but cannot be read, not even by root.
  TempFolder folder;
  int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    LineBlockReader reader(fd);
    LineBlockReader::Block block;
    EXPECT_FALSE(reader.Next(block));
    EXPECT_EQ(reader.error(), EISDIR);
  }
  ::close(fd);
}

TEST(LineBlockReaderTest, StopsWhenLeftBeforeTheEnd) {
  // The reader reads ahead; dropped after one block it must stop, not hang.
  std::string content;
  for (int i = 0; i < 10000; ++i) content += "line " + std::to_string(i) + "\r\n";
  TempFolder folder;
  WriteBytes(folder.File("f"), content);
  int fd = ::open(folder.File("f").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    LineBlockReader reader(fd, 64, 16);
    LineBlockReader::Block block;
    ASSERT_TRUE(reader.Next(block));
    EXPECT_EQ(std::string(block.bytes.get(), block.size).substr(0, 8), "line 0\r\n");
  }
  ::close(fd);
}

}  // namespace
}  // namespace common
