/*
 * Checks which overlay files and number texts are accepted, what is passed on from them and how
 * the rest is counted. The two number tests call PlainDecimalText directly. The others share a
 * fixture with a temporary folder; its Read writes bytes to a file there and goes on to ReadPath,
 * which collects the symbols the sink gets, the counts and the status for the checks that follow.
 */
#include "daviderez/core/overlay_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "common/core/testing/temp_folder.h"

namespace daviderez {
namespace {

using common::Status;
using common::testing::TempFolder;
using common::testing::WriteBytes;

TEST(PlainDecimalTextTest, KeepsTheDigitsInAFormEveryFormatTakes) {
  // An exponent is worked into the digits: 5e-3 moves the point three places left and fills up
  // with zeros to 0.005, while -0.5E+1 moves it one place right and sheds the point and the
  // leading zero, giving -5.
  struct Case {
    const char* text;
    const char* plain;
  } cases[] = {
      {"9.935168", "9.935168"},
      {"53.55116800", "53.55116800"},  // trailing zeros are digits too
      {"-7.5", "-7.5"},
      {"+7.50", "7.50"},
      {".5", "0.5"},
      {"-.5", "-0.5"},
      {"7.", "7"},
      {"007.25", "7.25"},
      {"000", "0"},
      {"-0.0", "-0.0"},
      {"1.25e1", "12.5"},
      {"125E-2", "1.25"},
      {"-0.5E+1", "-5"},
      {"5e-3", "0.005"},
      {"9.123456789012345678901234", "9.123456789012345678901234"},  // no rounding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PlainDecimalText(c.text), std::optional<std::string>(c.plain));
  }
}

// Blanks around a number are not trimmed. 1e401 has the form of a number and is refused all the
// same, so a caller must expect none for a very large exponent too.
TEST(PlainDecimalTextTest, RefusesWhatIsNoNumber) {
  for (const char* text : {"", ".", "-", "+", "9,5", " 9.5", "9.5 ", "9.5.1", "abc", "inf", "nan",
                           "0x1p3", "1e", "1e+", "e5", "--1", "+-1", "9.5x", "1e401"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(PlainDecimalText(text), std::nullopt);
  }
}

// Reads `text` as an overlay file; the symbols passed on in order.
class OverlayReaderTest : public ::testing::Test {
 protected:
  Status Read(const std::string& bytes) {
    WriteBytes(folder_.File("in.ovl"), bytes);
    return ReadPath(folder_.File("in.ovl"));
  }
  // Clears the results of an earlier read first, since a test may read several times in a loop.
  // After a failed read counts_ stays at its zeros, while symbols_ keeps whatever the sink got
  // before the error.
  Status ReadPath(const std::string& path) {
    symbols_.clear();
    counts_ = {};
    common::StatusOr<OverlayReadCounts> read =
        ReadOverlaySymbols(path, [&](const PlacedSymbol& symbol) {
          // The sink is handed a reference, so a copy is kept for the checks made after the read
          // has ended.
          symbols_.push_back(symbol);
          return Status::Ok();
        });
    if (read.ok()) counts_ = *read;
    return read.status();
  }

  TempFolder folder_;
  std::vector<PlacedSymbol> symbols_;
  OverlayReadCounts counts_;
};

TEST_F(OverlayReaderTest, MarkersAndTextsOfTheSuitesOwnFiles) {
  ASSERT_TRUE(Read("[Symbol 1]\r\nTyp=6\r\nWidth=16\r\nHeight=16\r\nCol=3\r\nZoom=1\r\nSize=101\r\n"
                   "Area=2\r\nXKoord=9.935168\r\nYKoord=53.551168\r\n\r\n"
                   "[Symbol 2]\r\nTyp=2\r\nGroup=1\r\nCol=3\r\nArea=2\r\nZoom=2\r\nSize=115\r\n"
                   "Font=1\r\nDir=100\r\nXKoord=9.936168\r\nYKoord=53.551668\r\nText=B96exit\r\n\r\n"
                   "[Overlay]\r\nSymbols=2\r\n\r\n")
                  .ok());
  ASSERT_EQ(symbols_.size(), 2u);
  const PlacedSymbol& dot = symbols_[0];
  EXPECT_EQ(dot.number, 1);
  EXPECT_EQ(dot.kind, SymbolKind::kMarker);
  // An empty optional is unequal to any plain value, so this also proves that "Col" was found.
  EXPECT_EQ(dot.colour_code, 3);
  EXPECT_EQ(dot.size, 16);  // the marker's width, not its "Size"
  EXPECT_EQ(dot.text, std::nullopt);
  EXPECT_EQ(dot.longitude, "9.935168");
  EXPECT_EQ(dot.latitude, "53.551168");
  const PlacedSymbol& label = symbols_[1];
  EXPECT_EQ(label.number, 2);
  EXPECT_EQ(label.kind, SymbolKind::kText);
  EXPECT_EQ(label.size, 115);
  EXPECT_EQ(label.text, "B96exit");
  EXPECT_EQ(counts_.symbols, 2);
  EXPECT_EQ(counts_.other_kinds + counts_.no_position + counts_.not_symbols, 0);
}

TEST_F(OverlayReaderTest, HandEditedFileIsReadAsTheWriterWouldAndTheRestCounted) {
  // Text before the first section is tolerated here because sections follow it; a file with text
  // and no section at all is an error.
  ASSERT_TRUE(Read("; notes\njunk before the first section\n"
                   "[Symbol 1]\nTyp=6\nXKoord=1\nYKoord=1\n"
                   "[ symbol 2 ]\n typ = 2 \ncol=red\nTEXT=\nxkoord=+7.50\nykoord=.5\n"  // any case, blanks
                   "[Symbol 3]\nTyp=3\nXKoord=9.9\nYKoord=53.5\n"                    // a line or area
                   "[Symbol 4]\nXKoord=9.9\nYKoord=53.5\n"                           // no Typ
                   "[Symbol 5]\nTyp=6\nXKoord=abc\nYKoord=53.5\n"                    // not a number
                   "[Symbol 6]\nTyp=2\nText=somewhere\n"                             // no position
                   "[Symbol 7]\nTyp=6\nXKoord=9,935\nYKoord=53,55\n"                 // decimal commas
                   "[Symbol 8]\nTyp=6\nXKoord=180.5\nYKoord=53.5\n"                  // off the globe
                   "[Symbol 9]\nTyp=6\nXKoord=9.9\nYKoord=-90.01\n"
                   "[Notes]\nauthor=me\n"                                            // no symbol
                   "[Symbol 10b]\nTyp=6\nXKoord=9.9\nYKoord=53.5\n"
                   "[Symbol 1]\nTyp=2\nText=last one wins\nXKoord=2\nYKoord=-2\n"    // repeated
                   "[Overlay]\nSymbols=9\n[overlay]\nSymbols=1\n")
                  .ok());
  ASSERT_EQ(symbols_.size(), 2u);
  // "Symbol 1" stands twice and is passed on once: at the place of the first, before Symbol 2, but
  // with the kind, text and position of the last.
  EXPECT_EQ(symbols_[0].number, 1);
  EXPECT_EQ(symbols_[0].kind, SymbolKind::kText);
  EXPECT_EQ(symbols_[0].text, "last one wins");
  EXPECT_EQ(symbols_[0].longitude, "2");
  EXPECT_EQ(symbols_[0].latitude, "-2");
  EXPECT_EQ(symbols_[1].number, 2);
  EXPECT_EQ(symbols_[1].kind, SymbolKind::kText);
  // "red" is no whole number, which costs the symbol its colour but does not drop it.
  EXPECT_EQ(symbols_[1].colour_code, std::nullopt);
  EXPECT_EQ(symbols_[1].text, "");  // there, but empty
  EXPECT_EQ(symbols_[1].size, std::nullopt);
  EXPECT_EQ(symbols_[1].longitude, "7.50");
  EXPECT_EQ(symbols_[1].latitude, "0.5");
  EXPECT_EQ(counts_.symbols, 2);
  // Symbol 3 has another Typ and Symbol 4 has none; both have good positions, so it is the kind
  // alone that rules them out.
  EXPECT_EQ(counts_.other_kinds, 2);
  EXPECT_EQ(counts_.no_position, 5);
  EXPECT_EQ(counts_.no_position_names,
            (std::vector<std::string>{"Symbol 5", "Symbol 6", "Symbol 7", "Symbol 8", "Symbol 9"}));
  EXPECT_EQ(counts_.not_symbols, 3);
}

// None of the eight sections has coordinates. The count goes on to 8 while the list of names stops
// at kNamesKept, which is 5.
TEST_F(OverlayReaderTest, OnlyTheFirstSectionsWithoutPositionAreNamed) {
  std::string text;
  for (int i = 1; i <= 8; ++i) text += "[Symbol " + std::to_string(i) + "]\nTyp=6\n";
  ASSERT_TRUE(Read(text).ok());
  EXPECT_EQ(counts_.no_position, 8);
  EXPECT_EQ(counts_.no_position_names.size(), OverlayReadCounts::kNamesKept);
}

TEST_F(OverlayReaderTest, EmptyFileIsAnOverlayWithoutSymbols) {
  for (const char* bytes : {"", "; only a comment\r\n\r\n", "[Overlay]\r\nSymbols=0\r\n"}) {
    SCOPED_TRACE(bytes);
    ASSERT_TRUE(Read(bytes).ok());
    EXPECT_TRUE(symbols_.empty());
    // The "Overlay" section is expected in a file and so is not counted as a section that is no
    // symbol.
    EXPECT_EQ(counts_.not_symbols, 0);
  }
}

TEST_F(OverlayReaderTest, FilesThatAreNoOverlayAreErrorsNamingThem) {
  const std::string path = folder_.File("in.ovl");
  struct Case {
    const char* name;
    // The binary case passes its length because a plain literal would end at the NUL: 11 bytes for
    // the first line with its line end, 5 for "Typ=6" and 3 from the NUL on make 19.
    std::string bytes;  // written to in.ovl unless empty
    std::string path;
    std::string message;
  } cases[] = {
      {"missing", "", folder_.File("none.ovl"),
       "Cannot read file " + folder_.File("none.ovl") + ": No such file or directory"},
      {"in a path through a file", "x", path + "/child.ovl",
       "Cannot read file " + path + "/child.ovl: Not a directory"},
      {"binary", std::string("[Symbol 1]\nTyp=6\0\x01\x02", 19), path,
       "Cannot open file " + path + ": not an INI text file (it holds a NUL byte)"},
      {"text without a section", "just a note\nof two lines\n", path,
       "Cannot open file " + path + ": not an INI text file (it holds text but no section)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without in.ovl, so no case sees the bytes of the one before. Removing a
    // file that is not there is no error.
    std::filesystem::remove(path);
    if (!c.bytes.empty()) WriteBytes(path, c.bytes);
    Status s = ReadPath(c.path);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(), c.message);
    EXPECT_TRUE(symbols_.empty());
  }
  // The file has to go first, as a directory cannot be created under a name in use. For a
  // directory just the failure is checked, not the wording.
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  EXPECT_FALSE(ReadPath(path).ok());
}

// Both symbols are usable, so a single call shows that the read stopped at the error and not for
// want of symbols.
TEST_F(OverlayReaderTest, SinkErrorEndsTheRead) {
  WriteBytes(folder_.File("in.ovl"), "[Symbol 1]\nTyp=6\nXKoord=1\nYKoord=1\n[Symbol 2]\nTyp=6\nXKoord=1\nYKoord=1\n");
  int calls = 0;
  common::StatusOr<OverlayReadCounts> read =
      ReadOverlaySymbols(folder_.File("in.ovl"), [&](const PlacedSymbol&) {
        ++calls;
        return Status::IoError("Cannot write file out: No space left on device");
      });
  EXPECT_EQ(read.status().message(), "Cannot write file out: No space left on device");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace daviderez
