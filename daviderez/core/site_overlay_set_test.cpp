/*
 * Checks the overlay set through real files in temporary folders: which numbers new symbols get,
 * what bytes a recount saves, and that nothing is saved sooner. Most tests follow one path: write
 * a file, open it or switch to it, add symbols, recount, then read the result back. The recount is
 * needed before reading, because symbols exist only in memory until then. Table-driven tests use a
 * new folder and a new set for each case, so no numbering state carries over.
 */
#include "daviderez/core/site_overlay_set.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/core/testing/temp_folder.h"
#include "daviderez/core/overlay_format.h"

namespace daviderez {
namespace {

using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;

// The first value comes out as YKoord and the second as XKoord, each with eight decimals:
// 53.58673053450 is written 53.58673053.
const Wgs84Position kExample = {53.58673053450L, 10.05595569069L};

TEST(SiteOverlaySetTest, SiteSymbolsAndRecountSaveInTheFileFormat) {
  TempFolder folder;
  std::string path = folder.File("one.ovl");
  SiteOverlaySet writer;
  ASSERT_TRUE(writer.OpenForAppend(path).ok());
  EXPECT_EQ(writer.symbol_number(), 1);
  writer.WriteSiteSymbols("0001", "1", kExample);
  // A site takes two numbers, one for its marker and one for its label, so 1 becomes 3.
  EXPECT_EQ(writer.symbol_number(), 3);
  common::StatusOr<std::string> warning = writer.SymbolRecount(path);
  ASSERT_TRUE(warning.ok());
  EXPECT_EQ(*warning, "");
  // The whole file is compared, so line ends, key order and blank lines count too. The label
  // stands 0.0002 east and 0.001 north of the marker: 10.05595569 becomes 10.05615569, and
  // 53.58673053 becomes 53.58773053.
  EXPECT_EQ(ReadBytes(path),
            "[Symbol 1]\r\nTyp=6\r\nWidth=14\r\nHeight=14\r\nCol=1\r\nArt=1\r\nZoom=1\r\n"
            "Size=101\r\nArea=2\r\nXKoord=10.05595569\r\nYKoord=53.58673053\r\n\r\n"
            "[Symbol 2]\r\nTyp=2\r\nCol=1\r\nArea=2\r\nZoom=1\r\nSize=115\r\nFont=1\r\nDir=1\r\n"
            "XKoord=10.05615569\r\nYKoord=53.58773053\r\nText=0001\r\n\r\n"
            "[Overlay]\r\nSymbols=2\r\n\r\n");
}

TEST(SiteOverlaySetTest, CellMarkersTakeTheirCellColour) {
  TempFolder folder;
  std::string path = folder.File("cells.ovl");
  SiteOverlaySet writer;
  ASSERT_TRUE(writer.OpenForAppend(path).ok());
  // 7.5 has an exact binary form, so its eight decimals are sure to be 50000000.
  writer.WriteCellMarker('a', {7.5L, 7.5L});
  writer.WriteCellMarker('b', {7.5L, 7.5L});
  writer.WriteCellMarker('c', {7.5L, 7.5L});
  ASSERT_TRUE(writer.SymbolRecount(path).ok());
  std::string text = ReadBytes(path);
  EXPECT_NE(text.find("[Symbol 1]\r\nTyp=6\r\nWidth=8\r\nHeight=8\r\nCol=3\r\nArt=1\r\nZoom=2\r\n"
                      "Size=3\r\nArea=2\r\nXKoord=7.50000000\r\nYKoord=7.50000000\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("[Symbol 2]\r\nTyp=6\r\nWidth=8\r\nHeight=8\r\nCol=4\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Symbol 3]\r\nTyp=6\r\nWidth=8\r\nHeight=8\r\nCol=2\r\n"), std::string::npos);
}

// Checks only the starting number, which is the count plus one: 5 gives 6 and -4 gives -3. Text
// that is no number reads as 0 and gives 1. The count of 0 gives 1 although Symbol 1 exists,
// because a clash is looked for only when a symbol is written.
TEST(SiteOverlaySetTest, OpenForAppendNumbersOnFromTheCount) {
  struct Case {
    const char* name;
    std::string file;
    int next_symbol;
  } cases[] = {
      {"no file", "", 1},
      {"count of 5", "[Symbol 1]\r\nTyp=6\r\n[overlay]\r\nsymbols=5\r\n", 6},
      {"count of 0", "[Symbol 1]\r\nTyp=6\r\n[Overlay]\r\nSymbols=0\r\n", 1},
      {"count not a number", "[Overlay]\r\nSymbols=x\r\n", 1},
      {"negative count", "[Overlay]\r\nSymbols=-4\r\n", -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::string path = folder.File("t.ovl");
    // An empty text stands for a file that does not exist, so none is created.
    if (!c.file.empty()) WriteBytes(path, c.file);
    SiteOverlaySet writer;
    ASSERT_TRUE(writer.OpenForAppend(path).ok());
    EXPECT_EQ(writer.symbol_number(), c.next_symbol);
  }
}

TEST(SiteOverlaySetTest, NewSymbolNeverLandsInAnExistingSection) {
  // A count lower than the symbols held (a hand edit, a run killed before
  // its recount) must not make a new symbol share a section with an old one.
  struct Case {
    const char* name;
    std::string file;
    bool switch_file;                // opened by SwitchFile, else OpenForAppend
    // In the case with symbols 1, 2 and 7, the count of 1 leads to 2, which is taken, so numbering
    // jumps to 8. In the gap case two sections remain after the erase, so 3 and 4 are used, 5 is
    // taken and 6 follows.
    std::vector<std::string> added;  // sections the three new markers get
  } cases[] = {
      {"count of 0, Symbol 1 held", "[Symbol 1]\r\nTyp=2\r\nText=old\r\n\r\n"
       "[Overlay]\r\nSymbols=0\r\n\r\n", false, {"Symbol 2", "Symbol 3", "Symbol 4"}},
      {"count too low, numbers above it taken",
       "[Symbol 1]\r\nTyp=6\r\n[Symbol 2]\r\nTyp=6\r\n[symbol 7]\r\nTyp=6\r\n"
       "[Overlay]\r\nSymbols=1\r\n", false, {"Symbol 8", "Symbol 9", "Symbol 10"}},
      {"a gap is filled until a taken number is met",
       "[Symbol 1]\r\nTyp=6\r\n[Symbol 5]\r\nTyp=6\r\n[Overlay]\r\nSymbols=2\r\n", true,
       {"Symbol 3", "Symbol 4", "Symbol 6"}},
      {"consistent file", "[Symbol 1]\r\nTyp=6\r\n[Overlay]\r\nSymbols=1\r\n", false,
       {"Symbol 2", "Symbol 3", "Symbol 4"}},
      {"switched to, its count section in lower case",
       "[Symbol 1]\r\nTyp=6\r\n[overlay]\r\nSymbols=1\r\n", true,
       {"Symbol 2", "Symbol 3", "Symbol 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::string path = folder.File("old.ovl");
    WriteBytes(path, c.file);
    // Loaded before the writer runs, because the recount replaces the file.
    common::IniDocument before;
    ASSERT_TRUE(before.Load(path).ok());
    SiteOverlaySet writer;
    ASSERT_TRUE((c.switch_file ? writer.SwitchFile(path) : writer.OpenForAppend(path)).ok());
    for (int i = 0; i < 3; ++i) writer.WriteCellMarker('a', kExample);
    ASSERT_TRUE(writer.SymbolRecount(path).ok());
    common::IniDocument after;
    ASSERT_TRUE(after.Load(path).ok());
    // Every old symbol section is as it was, and each new one stands alone.
    for (const std::string& name : before.SectionNames()) {
      // The recount replaces the old count section, so it is no symbol to compare.
      if (name == "Overlay" || name == "overlay") continue;
      EXPECT_EQ(after.ReadString(name, "Typ", "-"), before.ReadString(name, "Typ", "-")) << name;
      EXPECT_EQ(after.ReadString(name, "Text", "-"), before.ReadString(name, "Text", "-")) << name;
      // Old symbols in the table have no Width but cell markers do, so a Width here would mean
      // that a marker was written into an old section.
      EXPECT_EQ(after.ReadString(name, "Width", "-"), "-") << name;
    }
    std::vector<std::string> names = after.SectionNames();
    names.pop_back();  // the recount's "Overlay"
    // New symbols are appended after the old sections, so they are the last three once the count
    // is gone.
    std::vector<std::string> added(names.end() - 3, names.end());
    EXPECT_EQ(added, c.added);
    for (const std::string& name : c.added) EXPECT_EQ(after.ReadString(name, "Width", ""), "8");
  }
}

TEST(SiteOverlaySetTest, SwitchedFilesStayInMemoryUntilTheirRecount) {
  TempFolder folder;
  std::string a = folder.File("a.ovl");
  std::string b = folder.File("b.ovl");
  const std::string b_before = "[Symbol 1]\r\nTyp=6\r\n\r\n[Overlay]\r\nSymbols=1\r\n\r\n";
  WriteBytes(b, b_before);
  SiteOverlaySet writer;
  ASSERT_TRUE(writer.OpenForAppend(a).ok());
  writer.WriteCellMarker('a', kExample);
  ASSERT_TRUE(writer.SwitchFile(b).ok());
  // Erasing the count of b leaves one section, so its next symbol is 2.
  EXPECT_EQ(writer.symbol_number(), 2);
  writer.WriteCellMarker('b', kExample);
  ASSERT_TRUE(writer.SwitchFile(a).ok());  // back to a: numbers on from what it holds
  // The number is worked out anew on each switch: a holds one symbol, so 2 follows, whatever b has
  // reached.
  EXPECT_EQ(writer.symbol_number(), 2);
  writer.WriteCellMarker('c', kExample);
  ASSERT_TRUE(writer.SwitchFile(b).ok());
  // The marker added to b before the switch to a is still held, so two sections give 3.
  EXPECT_EQ(writer.symbol_number(), 3);
  // Nothing reached the disk so far.
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_EQ(ReadBytes(b), b_before);
  // Returning to a held file adds no second entry, and a stays first because it was opened first.
  EXPECT_EQ(writer.HeldPaths(), (std::vector<std::string>{a, b}));

  // Files may be recounted in another order than they were opened, the current one included.
  ASSERT_TRUE(writer.SymbolRecount(b).ok());
  ASSERT_TRUE(writer.SymbolRecount(a).ok());
  // Each recount releases its document, so no path is left to list.
  EXPECT_TRUE(writer.HeldPaths().empty());
  EXPECT_NE(ReadBytes(a).find("[Symbol 2]\r\nTyp=6\r\nWidth=8\r\nHeight=8\r\nCol=2\r\n"),
            std::string::npos);
  EXPECT_NE(ReadBytes(a).find("[Overlay]\r\nSymbols=2\r\n\r\n"), std::string::npos);
  EXPECT_NE(ReadBytes(b).find("[Symbol 2]\r\nTyp=6\r\nWidth=8\r\nHeight=8\r\nCol=4\r\n"),
            std::string::npos);
  EXPECT_NE(ReadBytes(b).find("[Overlay]\r\nSymbols=2\r\n\r\n"), std::string::npos);
}

TEST(SiteOverlaySetTest, HugeCountsNumberOnWithoutOverflow) {
  TempFolder folder;
  std::string path = folder.File("huge.ovl");
  // The largest 32-bit signed count; the next number fits only in 64 bits.
  WriteBytes(path, "[Overlay]\r\nSymbols=2147483647\r\n");
  SiteOverlaySet writer;
  ASSERT_TRUE(writer.OpenForAppend(path).ok());
  EXPECT_EQ(writer.symbol_number(), 2147483648ll);
  writer.WriteCellMarker('a', kExample);
  ASSERT_TRUE(writer.SymbolRecount(path).ok());
  EXPECT_NE(ReadBytes(path).find("[Symbol 2147483648]"), std::string::npos);
}

TEST(SiteOverlaySetTest, OutsideTextsStayOnTheirLine) {
  // A CR or LF from a site id would start a line of its own, which a reader
  // takes for a new key or section; a NUL would make the overlay no text
  // file at all.
  using namespace std::string_literals;
  TempFolder folder;
  std::string sites = folder.File("sites.ovl");
  SiteOverlaySet writer;
  ASSERT_TRUE(writer.OpenForAppend(sites).ok());
  // The s suffix keeps the full length of the literal; as a plain C string it would end at the NUL
  // and lose the C.
  writer.WriteSiteSymbols("A\rB\0C"s, "1", kExample);
  common::StatusOr<std::string> warning = writer.SymbolRecount(sites);
  ASSERT_TRUE(warning.ok());
  // Each control character turns into one space, so the label keeps its length.
  EXPECT_NE(ReadBytes(sites).find("Text=A B C\r\n"), std::string::npos);
  EXPECT_EQ(*warning, "");
}

// A hand-edited file may hold a symbol numbered far beyond any count: the
// next one is numbered on after it, every digit written.
TEST(SiteOverlaySetTest, NumbersOfEveryLengthAreWrittenWhole) {
  TempFolder folder;
  std::string path = folder.File("edited.ovl");
  WriteBytes(path, "[Symbol 1]\r\nTyp=6\r\n[Symbol 12345678901234567]\r\nTyp=6\r\n");
  SiteOverlaySet writer;
  ASSERT_TRUE(writer.OpenForAppend(path).ok());
  writer.WriteCellMarker('a', kExample);
  ASSERT_TRUE(writer.SymbolRecount(path).ok());
  // Without a count numbering starts at 1, which is taken, so it jumps to one past the highest.
  // The number is above 2^53, so a detour through a double could change its last digits.
  EXPECT_NE(ReadBytes(path).find("[Symbol 12345678901234568]\r\nTyp=6\r\nWidth=8"),
            std::string::npos);
  EXPECT_EQ(SymbolSectionName(12345678901234568), "Symbol 12345678901234568");
  // The longest text a 64-bit number can give: a sign and 19 digits.
  EXPECT_EQ(SymbolSectionName(INT64_MIN), "Symbol -9223372036854775808");
}

}  // namespace
}  // namespace daviderez
