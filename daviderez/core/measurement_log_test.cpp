/*
 * Checks the field and number parsing with tables of cases, and the reader with logs held in
 * memory that arrive in chunks of a chosen size. AllLines drains a reader and reports any read
 * error, so most reader tests simply compare whole lists of lines. The last test uses real entries
 * in a temporary folder, putting a folder, a device link and a FIFO in turn under the same path.
 */
#include "daviderez/core/measurement_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/core/testing/line_reading.h"
#include "common/core/testing/temp_folder.h"
#include "daviderez/core/testing/memory_log.h"

namespace daviderez {
namespace {

using common::Status;

using MemorySource = testing::MemoryLog;

using common::testing::ReadAllLines;
using common::testing::ReadLines;

// The lines of a log that must be read to its end without an error.
std::vector<std::string> AllLines(MeasurementLogReader& reader) {
  // EXPECT, not ASSERT, so that after a read error the lines gathered so far still reach the
  // caller's comparison.
  const ReadLines read = ReadAllLines(reader);
  EXPECT_TRUE(read.error.ok()) << read.error.message();
  return read.lines;
}

// The trailing "" in several lists checks that the field after the last token is empty. In the
// case with leading blanks, it also shows that blanks before the first token make no empty field
// 0.
TEST(MeasurementLogTest, FieldsAndCoordinateTexts) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<std::string> first_fields;  // fields 0.. as far as given
    std::string lon_text;
    std::string lat_text;
  } cases[] = {
      {"single blanks", "T1 a b E7,12345 N50,54321 c d 26202 75 3",
       {"T1", "a", "b", "E7,12345", "N50,54321", "c", "d", "26202", "75", "3", ""},
       "7,12345", "50,54321"},
      {"leading blanks and tabs", " \t T1 a b E7.5 N50.5",
       {"T1", "a", "b", "E7.5", "N50.5", ""}, "7.5", "50.5"},
      {"mixed runs of delimiters", "T1;;\t a ; b\t\tE7.5;N50.5  ;; c",
       {"T1", "a", "b", "E7.5", "N50.5", "c", ""}, "7.5", "50.5"},
      {"tokens after the 14th ignored", "0 1 2 E3 N4 5 6 7 8 9 10 11 12 13 14 15",
       {"0", "1", "2", "E3", "N4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}, "3", "4"},
      {"nine characters after the letter", "T a b E013.1234567 N53.12345678901",
       {}, "013.12345", "53.123456"},
      {"W and S give the same text as E and N", "T a b W7,12345 S50,5", {}, "7,12345", "50,5"},
      {"no letter", "T a b 7,12345 50,5", {}, "", ""},
      {"lower-case letter", "T a b e7,1 n50,5", {}, "", ""},
      {"letter alone", "T a b E N", {}, "", ""},
      {"longitude letter on latitude", "T a b N7 E50", {}, "", ""},
      {"empty line", "", {"", ""}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasurementRecord record;
    ReadRecordFromLine(c.line, DataSource::kRxLev, record);
    // Compares only the fields a case lists; an empty list leaves the case to its coordinate
    // texts.
    for (size_t k = 0; k < c.first_fields.size(); ++k) EXPECT_EQ(record.fields[k], c.first_fields[k]) << k;
    EXPECT_EQ(record.lon_text, c.lon_text);
    EXPECT_EQ(record.lat_text, c.lat_text);
  }
}

// The two columns fall back differently, 0 for RxLev and 8 for RxQual. For 4294967296, which is
// 2^32, a wrapped value would also be 0, so it is the RxQual column, with 99999999999 giving 8,
// that shows an overflowing number is rejected and not wrapped.
TEST(MeasurementLogTest, MeasuredValueFollowsTheDataSource) {
  struct Case {
    const char* name;
    std::string rxlev_field;
    std::string rxqual_field;
    int32_t rxlev;
    int32_t rxqual;
  } cases[] = {
      {"whole numbers", "75", "3", 75, 3},
      {"negative level taken as written", "-75", "0", -75, 0},
      {"plus sign", "+75", "+7", 75, 7},
      {"not numbers", "x75", "3.0", 0, 8},
      {"missing fields", "", "", 0, 8},
      {"beyond 32 bits", "4294967296", "99999999999", 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seven tokens and the network code come first, which puts the two texts in fields 8 and 9.
    // Runs of blanks merge, so an empty level before a filled quality would move the quality into
    // field 8; the case for missing fields leaves both empty.
    std::string line = "T a b E7 N50 c d 26202 " + c.rxlev_field + " " + c.rxqual_field;
    MeasurementRecord record;
    ReadRecordFromLine(line, DataSource::kRxLev, record);
    EXPECT_EQ(record.measured_value, c.rxlev);
    // Refills the same record for the other source, which also checks that a second reading
    // replaces the first value.
    ReadRecordFromLine(line, DataSource::kRxQual, record);
    EXPECT_EQ(record.measured_value, c.rxqual);
  }
}

TEST(MeasurementLogTest, DegreesTakeEitherSeparatorOnce) {
  struct Case {
    const char* text;
    double value;
  } accepted[] = {
      {"7,12345", 7.12345}, {"7.12345", 7.12345}, {"013.12345", 13.12345}, {"-7,5", -7.5},
      {"+7", 7.0},          {"7,", 7.0},          {",5", 0.5},             {"1e1", 10.0},
      {"1,5E-1", 0.15},     {"0", 0.0},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.text);
    // ASSERT stops the test before the next line would dereference an empty optional.
    ASSERT_TRUE(ParseDegrees(c.text).has_value());
    EXPECT_DOUBLE_EQ(*ParseDegrees(c.text), c.value);
  }
  // Covers two separators, texts without a digit, stray characters before or after the number, an
  // exponent without digits, and a value too large for a double. The words inf and nan and the
  // hexadecimal 0x1A are here because the C library's strtod would take them.
  const char* rejected[] = {"",    "7,1.2", "7.1,2", "7,,1", "1.2.3", ",",   ".",  "-",
                            "7x",  "x7",    "inf",   "nan",  "0x1A",  "1e",  "E7", "7 ",
                            "1e999"};
  for (const char* text : rejected) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseDegrees(text).has_value());
  }
}

TEST(MeasurementLogTest, PositionIsZeroWhenEitherTextIsNoNumber) {
  // 7.5 and 50.25 are exact in binary, so the positions can be compared with plain equality.
  EXPECT_EQ(RecordPosition("7,5", "50.25"), (GeoPosition{7.5, 50.25}));
  // The longitude is good here, yet both numbers come back as 0: a position is never half filled.
  EXPECT_EQ(RecordPosition("7,5", "50.2.5"), (GeoPosition{0, 0}));
  EXPECT_EQ(RecordPosition("abc", "50.25"), (GeoPosition{0, 0}));
  EXPECT_EQ(RecordPosition("", ""), (GeoPosition{0, 0}));
}

// A line end closes a line and does not open another: "\r\n" alone is one empty line, while an
// empty file has no lines at all.
TEST(MeasurementLogTest, ReaderSplitsLinesHoweverTheBytesArrive) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "a 1\r\nb 2\r\n", {"a 1", "b 2"}},
      {"LF", "a 1\nb 2\n", {"a 1", "b 2"}},
      {"no final line end", "a 1\r\nb 2", {"a 1", "b 2"}},
      {"empty lines inside", "a\n\n\r\nb\n", {"a", "", "", "b"}},
      {"a single line end", "\r\n", {""}},
      {"empty file", "", {}},
      {"CR inside a line stays", "a\rb\n", {"a\rb"}},
  };
  for (const Case& c : cases) {
    // With chunks of one or two bytes, the CR and LF of "a 1\r\n" arrive in different reads, so
    // the reader has to join them. The largest chunk holds a whole case at once.
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      MeasurementLogReader reader(std::make_unique<MemorySource>(c.bytes, chunk), "log");
      EXPECT_EQ(AllLines(reader), c.lines);
    }
  }
}

TEST(MeasurementLogTest, LineLongerThan64KiBIsSkippedAsABadRecord) {
  // A log that is no text (or a runaway writer) must not make the reader
  // grow without bound; the long line reads as an empty one, which no
  // filter lets through.
  const std::string longest(64 * 1024, 'x');
  // One byte over the limit of 65536. Together with `longest`, it pins the limit from both sides.
  const std::string too_long(64 * 1024 + 1, 'x');
  // 3 MiB is more than the largest chunk below, so this line spans several reads at either chunk
  // size.
  const std::string huge(3 << 20, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"64 KiB is a line", "a\n" + longest + "\r\nb\n", {"a", longest, "b"}},
      {"one byte more is not", "a\n" + too_long + "\nb\n", {"a", "", "b"}},
      {"a huge line", "a\n" + huge + "\r\nb\n", {"a", "", "b"}},
      {"a huge last line without its end", "a\n" + huge, {"a", ""}},
  };
  for (const Case& c : cases) {
    for (size_t chunk : {size_t{4096}, size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      MeasurementLogReader reader(std::make_unique<MemorySource>(c.bytes, chunk), "log");
      EXPECT_EQ(AllLines(reader), c.lines);
    }
  }
}

// Lines completed before the failure are still delivered. The expected list ends at "a", so "b" is
// not handed out, and the message joins the name given to the reader with the system's text for
// the error.
TEST(MeasurementLogTest, ReadErrorEndsReadingAndNamesTheLog) {
  MeasurementLogReader reader(std::make_unique<MemorySource>("a\nb\nc\n", 1, 3), "./trace_covsm.log");
  const ReadLines read = ReadAllLines(reader);
  EXPECT_EQ(read.lines, (std::vector<std::string>{"a"}));
  EXPECT_EQ(read.error.message(), "Cannot read file ./trace_covsm.log: Input/output error");
}

TEST(MeasurementLogTest, RewindStartsAgainAtTheFirstLine) {
  MeasurementLogReader reader(std::make_unique<MemorySource>("a\nb\n", 1), "log");
  const common::StatusOr<std::optional<std::string_view>> first = reader.ReadLine();
  // ok() is tested first, so the value is only read on success. At the end of the log the optional
  // would be empty and unequal to "a".
  ASSERT_TRUE(first.ok() && *first == "a");
  ASSERT_TRUE(reader.Rewind().ok());
  // Both lines come back although "a" was already read, so the rewind also drops whatever the
  // reader had buffered.
  EXPECT_EQ(AllLines(reader), (std::vector<std::string>{"a", "b"}));
}

TEST(MeasurementLogTest, OpenLogFileReadsOnlyRegularFiles) {
  common::testing::TempFolder folder;
  const std::string path = folder.File("trace_covsm.log");
  // No entry, or a folder: no log at all.
  common::StatusOr<std::unique_ptr<LogByteSource>> source = OpenLogFile(path);
  ASSERT_TRUE(source.ok());
  EXPECT_EQ(*source, nullptr);
  std::filesystem::create_directory(path);
  source = OpenLogFile(path);
  ASSERT_TRUE(source.ok());
  EXPECT_EQ(*source, nullptr);
  // The name must be free again before the link can be created under it.
  std::filesystem::remove(path);

  // A device would never end, and opening a FIFO without a writer would
  // block: both are refused at once, naming the log. The alarm ends the
  // test should an open hang.
  ::alarm(20);
  // The link itself is harmless to open; the refusal has to come from what it points to.
  std::filesystem::create_symlink("/dev/zero", path);
  source = OpenLogFile(path);
  EXPECT_FALSE(source.ok());
  EXPECT_EQ(source.status().message(), "Cannot open file " + path + ": not a regular file");
  // Removes the link, not the device behind it, and frees the name for the FIFO.
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  source = OpenLogFile(path);
  EXPECT_FALSE(source.ok());
  EXPECT_NE(source.status().message().find(path), std::string::npos)
      << source.status().message();
  ::alarm(0);

  common::testing::WriteBytes(folder.File("other.log"), "x 1\r\n");
  source = OpenLogFile(folder.File("other.log"));
  ASSERT_TRUE(source.ok());
  // ASSERT, since the reader below takes over the source and would otherwise be built on a null
  // one.
  ASSERT_NE(*source, nullptr);
  MeasurementLogReader reader(std::move(*source), "other.log");
  EXPECT_EQ(AllLines(reader), (std::vector<std::string>{"x 1"}));
}

}  // namespace
}  // namespace daviderez
