/*
 * Runs the stream against real files in a temporary folder and compares the bytes left on disk.
 * The cases cover a finished file replacing an old one, a stream destroyed before finishing, and
 * texts with control characters that must not break the line structure.
 */
#include "daviderez/core/track_overlay_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/core/testing/temp_folder.h"

namespace daviderez {
namespace {

using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;

TEST(TrackOverlayStreamTest, NumberedFilesAreWrittenFromEmpty) {
  TempFolder folder;
  std::string prefix = folder.File("T1 - 26202 - ");
  // Old content under the same name, which must be gone from the result.
  WriteBytes(prefix + "01.ovl", "[Symbol 1]\r\nOld=1\r\n");
  TrackOverlayStream writer;
  ASSERT_TRUE(writer.StartNumberedFile(prefix, 1).ok());
  ASSERT_TRUE(writer.WriteMeasurementDot(5, 16, "7,12345", "50,5").ok());
  ASSERT_TRUE(writer.WriteMeasurementLabel("B96exit", 5, 7.12345L, 50.5L).ok());
  ASSERT_TRUE(writer.StartNumberedFile(prefix, 123).ok());  // finishes 01
  ASSERT_TRUE(writer.FinishNumberedFile().ok());
  EXPECT_FALSE(writer.is_open());
  // The dot keeps its coordinate text apart from the comma, while the label is shifted and printed
  // with six decimals: 7.12345 becomes 7.124450 and 50.5 becomes 50.500500.
  EXPECT_EQ(ReadBytes(prefix + "01.ovl"),
            "[Symbol 1]\r\nTyp=6\r\nWidth=16\r\nHeight=16\r\nCol=5\r\nZoom=1\r\nSize=101\r\n"
            "Area=2\r\nXKoord=7.12345\r\nYKoord=50.5\r\n\r\n"
            "[Symbol 2]\r\nTyp=2\r\nGroup=1\r\nCol=5\r\nArea=2\r\nZoom=2\r\nSize=115\r\nFont=1\r\n"
            "Dir=100\r\nXKoord=7.124450\r\nYKoord=50.500500\r\nText=B96exit\r\n\r\n"
            "[Overlay]\r\nSymbols=2\r\n\r\n");
  // A file without symbols still gets its closing section, with a count of 0.
  EXPECT_EQ(ReadBytes(prefix + "123.ovl"), "[Overlay]\r\nSymbols=0\r\n\r\n");
}

TEST(TrackOverlayStreamTest, UnfinishedNumberedFileLeavesNothingBehind) {
  TempFolder folder;
  std::string prefix = folder.File("x - ");
  WriteBytes(prefix + "01.ovl", "before");
  {
    // The inner scope destroys the writer before the folder is examined.
    TrackOverlayStream writer;
    ASSERT_TRUE(writer.StartNumberedFile(prefix, 1).ok());
    ASSERT_TRUE(writer.WriteMeasurementDot(1, 4, "1", "2").ok());
  }
  EXPECT_EQ(ReadBytes(prefix + "01.ovl"), "before");
  size_t files = 0;
  for (auto& entry : std::filesystem::directory_iterator(folder.path())) (void)entry, ++files;
  // A temporary file left beside the old one would make this 2.
  EXPECT_EQ(files, 1u);
}

TEST(TrackOverlayStreamTest, OutsideTextsStayOnTheirLine) {
  // A CR or LF from a log would start a line of its own, which a reader
  // takes for a new key or section; a NUL would make the overlay no text
  // file at all.
  using namespace std::string_literals;
  TempFolder folder;
  std::string prefix = folder.File("t - ");
  TrackOverlayStream writer;
  ASSERT_TRUE(writer.StartNumberedFile(prefix, 1).ok());
  // The s suffix keeps the trailing NUL in the text; a plain literal would end before it.
  ASSERT_TRUE(writer.WriteMeasurementDot(1, 4, "7,1\r2", "50\n1\0"s).ok());
  ASSERT_TRUE(writer.WriteMeasurementLabel("no\rte\n[Overlay]", 1, 7.0L, 50.0L).ok());
  ASSERT_TRUE(writer.FinishNumberedFile().ok());
  std::string track = ReadBytes(prefix + "01.ovl");
  // Each control character becomes one space, so the NUL shows as the blank after "50 1".
  EXPECT_NE(track.find("XKoord=7.1 2\r\nYKoord=50 1 \r\n"), std::string::npos) << track;
  // The bracketed word stays inside the value instead of opening a second closing section.
  EXPECT_NE(track.find("Text=no te [Overlay]\r\n"), std::string::npos) << track;
}

}  // namespace
}  // namespace daviderez
