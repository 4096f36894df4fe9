/*
 * Exercises the debug log through the real file system: entries are written into temporary folders
 * and the resulting files are read back byte by byte. Tests that check entries or rotation take
 * their logger from DebugLogger, whose fixed clock stamps every entry 20261216093005, so expected
 * contents can be spelled out in full. The rotation tests set a small MaxFileSize, or fill the log
 * up to the limit beforehand, so that a chosen entry triggers the rename, then compare which
 * numbered files exist and what they hold. The remaining tests call the free functions directly,
 * including with paths that cannot be opened or written.
 */
#include "relay/core/debug_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "common/core/testing/temp_folder.h"

namespace relay {
namespace {

using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;

// 2026-12-16 09:30:05 local time.
constexpr LocalDays kMorning = 46372.0 + (9 * 3600 + 30 * 60 + 5) / kSecondsPerDay;
// Further text lines start below the third bar: 14 stamp characters, a bar, 20 of category, a bar
// and 10 of action make 46.
const std::string kIndent(46, ' ');

// Level 3 is the lowest at which Debug writes. The clock returns a constant, so two entries of one
// test carry the same stamp and can be told apart only by their text.
DebugLog DebugLogger(const TempFolder& folder) {
  DebugLog logger([] { return kMorning; });
  logger.SetLevel(3);
  logger.SetLogDirectory(folder.path().string());
  return logger;
}

TEST(DebugLogTest, PadText) {
  struct Case {
    const char* text;
    int width;
    const char* expected;
  };
  // Both sides of the width are covered, as well as the exact fit; zero and negative widths must
  // give an empty text rather than wrap to a huge unsigned length.
  const Case cases[] = {
      {"abcde", 10, "abcde     "}, {"abcdefgh", 3, "abc"}, {"abc", 3, "abc"},
      {"", 2, "  "},              {"abc", 0, ""},         {"abc", -4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " width " + std::to_string(c.width));
    EXPECT_EQ(PadText(c.text, c.width), c.expected);
  }
}

TEST(DebugLogTest, EntryLayout) {
  const std::string stamp = "20261216093005|";
  struct Case {
    const char* name;
    // These are std::string because the text may contain a NUL: a plain pointer would end "a\0b"
    // after the "a", whereas the string built with length 3 keeps all three bytes.
    std::string category, action, text, expected;
  };
  // Escaping comes before cutting to width: three ESC bytes grow to 12 characters, and the action
  // column keeps the first 10, which ends in a bare "\x". Bytes 0xa0 and 0xe9 lie above the
  // escaped range and pass unchanged, while 0x9b is still inside it. A backslash already in the
  // text is not doubled.
  const Case cases[] = {
      {"one line", "Connection", "Accept", "from 127.0.0.1:50312",
       stamp + "Connection          |Accept    |from 127.0.0.1:50312\r\n"},
      {"empty text ends with the third bar", "Application", "StartUp", "",
       stamp + "Application         |StartUp   |\r\n"},
      {"long category cut to 20", "ABCDEFGHIJKLMNOPQRSTUVWXY", "Sending", "x",
       stamp + "ABCDEFGHIJKLMNOPQRST|Sending   |x\r\n"},
      {"empty middle line dropped", "SendData", "Sending", "first\r\n\r\nlast",
       stamp + "SendData            |Sending   |first\r\n" + kIndent + "|last\r\n"},
      {"line breaks in the columns become blanks", "Con\r\nnection", "Acc\nept", "x",
       stamp + "Con  nection        |Acc ept   |x\r\n"},
      {"lone CR and LF cut too, a final break adds nothing", "C", "A", "a\rb\nc\n",
       stamp + "C                   |A         |a\r\n" + kIndent + "|b\r\n" + kIndent + "|c\r\n"},
      {"control bytes of a receiver escaped on every line", "SendData", "Sending",
       "$GPGGA,\x1b]0;PWNED\x07\x1b[2J12\n\tx\x7f\x9b\xa0\xe9\\",
       stamp + "SendData            |Sending   |$GPGGA,\\x1b]0;PWNED\\x07\\x1b[2J12\r\n" + kIndent +
           "|\\x09x\\x7f\\x9b\xa0\xe9\\\r\n"},
      {"a NUL in the text", "C", "A", std::string("a\0b", 3),
       stamp + "C                   |A         |a\\x00b\r\n"},
      {"escaped in the columns, then cut to width", "Con\x1bnection", "\x1b\x1b\x1b", "x",
       stamp + "Con\\x1bnection      |\\x1b\\x1b\\x|x\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    DebugLog logger = DebugLogger(folder);
    // A failed ASSERT leaves the whole test, so later cases do not run; a failed EXPECT goes on to
    // the next case.
    ASSERT_TRUE(logger.Debug(c.category, c.action, c.text).ok());
    EXPECT_EQ(ReadBytes(logger.debug_log_path()), c.expected);
  }
}

TEST(DebugLogTest, WritesOnlyAboveLevelTwo) {
  TempFolder folder;
  DebugLog logger = DebugLogger(folder);
  logger.SetLevel(2);
  // A suppressed entry still reports Ok, so the missing file is the only sign that nothing was
  // written.
  ASSERT_TRUE(logger.Debug("C", "A", "text").ok());
  EXPECT_FALSE(std::filesystem::exists(logger.debug_log_path()));
  logger.SetLevel(3);
  ASSERT_TRUE(logger.Debug("C", "A", "text").ok());
  EXPECT_TRUE(std::filesystem::exists(logger.debug_log_path()));
}

TEST(DebugLogTest, RotatesOnlyPastTheLimitToTheFirstFreeNumber) {
  TempFolder folder;
  DebugLog logger = DebugLogger(folder);
  const std::string entry = "20261216093005|C                   |A         |x\r\n";  // 50 bytes
  logger.SetMaxFileSize(1048576);
  // Leaves room for exactly one 50-byte entry: 1048526 + 50 = 1048576, which is the limit and not
  // past it.
  WriteBytes(logger.debug_log_path(), std::string(1048576 - entry.size(), 'a'));
  ASSERT_TRUE(logger.Debug("C", "A", "x").ok());
  ASSERT_EQ(FileSize(logger.debug_log_path()), 1048576) << "exactly the limit stays";

  WriteBytes(folder.File("debug00.log"), "zero");
  WriteBytes(folder.File("debug01.log"), "one");
  const std::string full = ReadBytes(logger.debug_log_path());
  ASSERT_TRUE(logger.Debug("C", "A", "x").ok());
  // The size is checked after writing, so the entry that crosses the limit travels with the
  // rotated file. With 00 and 01 taken and the default bound of ten not reached, the next number
  // is 02.
  EXPECT_EQ(ReadBytes(folder.File("debug02.log")), full + entry);
  EXPECT_EQ(ReadBytes(folder.File("debug00.log")), "zero");
  EXPECT_EQ(ReadBytes(folder.File("debug01.log")), "one");
  EXPECT_FALSE(std::filesystem::exists(logger.debug_log_path()));

  ASSERT_TRUE(logger.Debug("C", "A", "x").ok());
  EXPECT_EQ(ReadBytes(logger.debug_log_path()), entry) << "the next entry starts a new log";
}

TEST(DebugLogTest, NumbersGrowPastTwoDigitsWhenEveryRotationIsKept) {
  TempFolder folder;
  DebugLog logger = DebugLogger(folder);
  logger.SetMaxFileSize(10);
  logger.SetMaxRotatedFiles(0);
  // Occupies 00 to 99, so the first free number is 100; "%02d" sets a minimum width and does not
  // cut the third digit.
  for (int k = 0; k < 100; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "debug%02d.log", k);
    WriteBytes(folder.File(name), "old");
  }
  ASSERT_TRUE(logger.Debug("C", "A", "x").ok());
  EXPECT_TRUE(std::filesystem::exists(folder.File("debug100.log")));
  EXPECT_EQ(ReadBytes(folder.File("debug99.log")), "old");
}

// The folder's files after one rotation: each rotated file's number and
// content ("log" for the debug log just rotated).
using Files = std::map<std::string, std::string>;

// The map sorts by file name, so the unspecified order of directory_iterator does not affect
// comparisons. Comparing the whole folder also catches files left over or removed by mistake.
Files FolderFiles(const TempFolder& folder) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    files[entry.path().filename().string()] = ReadBytes(entry.path().string());
  }
  return files;
}

std::string Rotated(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "debug%02d.log", number);
  return name;
}

TEST(DebugLogTest, BoundedRotationRemovesTheOldestAndKeepsTheNewestHighest) {
  struct Case {
    const char* name;
    int max_files;
    std::vector<int> before;  // rotated files there, each holding "f<number>"
    std::vector<std::pair<int, std::string>> after;
  };
  const Case cases[] = {
      {"first rotation", 3, {}, {{0, "log"}}},
      {"room left: the next number", 3, {0, 1}, {{0, "f0"}, {1, "f1"}, {2, "log"}}},
      {"full: 00 removed, the rest move down", 3, {0, 1, 2}, {{0, "f1"}, {1, "f2"}, {2, "log"}}},
      {"gaps close up in order", 3, {0, 5}, {{0, "f0"}, {1, "f5"}, {2, "log"}}},
      {"an unbounded run's rotations: the newest two stay",
       3,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {{0, "f11"}, {1, "f12"}, {2, "log"}}},
      {"a bound of one keeps only the newest", 1, {0}, {{0, "log"}}},
      {"three-digit numbers count too", 2, {7, 100}, {{0, "f100"}, {1, "log"}}},
      {"the default bound of ten",
       DebugLog::kDefaultMaxRotatedFiles,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       {{0, "f1"}, {1, "f2"}, {2, "f3"}, {3, "f4"}, {4, "f5"}, {5, "f6"}, {6, "f7"}, {7, "f8"},
        {8, "f9"}, {9, "log"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    DebugLog logger = DebugLogger(folder);
    logger.SetMaxFileSize(10);
    logger.SetMaxRotatedFiles(c.max_files);
    for (int number : c.before) WriteBytes(folder.File(Rotated(number)), "f" + std::to_string(number));
    // Not rotations of this log: left alone.
    const Files others = {{"debug000.log", "zeros"}, {"debug1.log", "one digit"},
                          {"debug.txt", "other"}, {"debugxy.log", "letters"}};
    for (const auto& [name, content] : others) WriteBytes(folder.File(name), content);
    // Three bytes plus a 50-byte entry make 53, past the limit of 10, so the single Debug call
    // below rotates exactly once.
    WriteBytes(logger.debug_log_path(), "log");
    ASSERT_TRUE(logger.Debug("C", "A", "x").ok());

    Files expected = others;
    for (const auto& [number, content] : c.after) {
      // "log" in a case stands for the rotated debug log, whose real content is those three bytes
      // followed by the new entry.
      expected[Rotated(number)] = content == "log" ? "log20261216093005|C                   |A         |x\r\n" : content;
    }
    EXPECT_EQ(FolderFiles(folder), expected);
  }
}

TEST(DebugLogTest, ManyRotationsStayWithinTheBound) {
  TempFolder folder;
  DebugLog logger = DebugLogger(folder);
  logger.SetMaxFileSize(60);  // one entry of 50 bytes and a second rotate
  logger.SetMaxRotatedFiles(3);
  // Each entry takes 56 or 57 bytes, so one fits within 60 and the second rotates. Fifty entries
  // make 25 rotations; the last three hold entries 44 and 45, 46 and 47, 48 and 49.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(logger.Debug("C", "A", "entry " + std::to_string(i)).ok());
  const Files files = FolderFiles(folder);
  ASSERT_EQ(files.size(), 3u) << "debug00 to debug02, and no debug.log after an even count";
  EXPECT_NE(files.at("debug02.log").find("entry 49"), std::string::npos) << "newest highest";
  EXPECT_NE(files.at("debug00.log").find("entry 45"), std::string::npos);
}

TEST(DebugLogTest, SetLogDirectoryCreatesMissingParentsAndAddsTheDelimiter) {
  TempFolder folder;
  DebugLog logger;
  const std::string nested = folder.File("a/b/c");
  logger.SetLogDirectory(nested);
  // No entry has been written yet, so the folders come from SetLogDirectory itself.
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_EQ(logger.log_directory(), nested + "/");
  EXPECT_EQ(logger.debug_log_path(), nested + "/debug.log");
}

TEST(DebugLogTest, AppendLineToFile) {
  TempFolder folder;
  const std::string path = folder.File("log.txt");
  ASSERT_TRUE(AppendLineToFile(path, "").ok());
  EXPECT_EQ(ReadBytes(path), "") << "the file is created, but no line break written";
  ASSERT_TRUE(AppendLineToFile(path, "one").ok());
  ASSERT_TRUE(AppendLineToFile(path, "two").ok());
  EXPECT_EQ(ReadBytes(path), "one\r\ntwo\r\n");
  std::filesystem::remove(path);
  ASSERT_TRUE(AppendLineToFile(path, "again").ok());
  EXPECT_EQ(ReadBytes(path), "again\r\n") << "a deleted log is created again";
}

TEST(DebugLogTest, UnopenableLogLosesTheLineSilently) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("a_folder"));
  ASSERT_EQ(::mkfifo(folder.File("a_fifo").c_str(), 0600), 0);
  WriteBytes(folder.File("plain_file"), "x");
  // A FIFO nobody reads would block the open forever.
  for (const std::string& path : {folder.File("missing/debug.log"), folder.File("a_folder"),
                                 folder.File("plain_file/debug.log"), folder.File("a_fifo")}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(AppendLineToFile(path, "lost").ok());
    // Appending may create the file but never its folder.
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
  }
  EXPECT_EQ(ReadBytes(folder.File("plain_file")), "x");
}

TEST(DebugLogTest, WriteErrorGoesToTheCaller) {
  // /dev/full refuses every write with ENOSPC, also for root.
  ASSERT_TRUE(std::filesystem::exists("/dev/full"));
  // The device opens normally, so the failure arises while writing or closing, which unlike a
  // failed open must reach the caller.
  const common::Status status = AppendLineToFile("/dev/full", "line");
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("/dev/full"), std::string::npos) << status.message();
}

TEST(DebugLogTest, TimestampAndFileSize) {
  EXPECT_EQ(TimestampText(kMorning), "20261216093005");
  // A whole number of days is midnight, so the time part is all zeros.
  EXPECT_EQ(TimestampText(45292.0), "20240101000000");
  TempFolder folder;
  EXPECT_FALSE(FileSize(folder.File("none")).has_value());
  WriteBytes(folder.File("five"), "12345");
  EXPECT_EQ(FileSize(folder.File("five")), 5);
}

}  // namespace
}  // namespace relay
