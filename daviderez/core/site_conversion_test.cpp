#include "daviderez/core/site_conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/core/testing/temp_folder.h"

namespace daviderez {
namespace {

using common::testing::ReadBytes;
using common::testing::ScopedWorkingFolder;
using common::testing::TempFolder;
using common::testing::WriteBytes;

// A literal's bytes, NUL bytes included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // The explicit length keeps NUL bytes inside the literal, where a plain conversion from const
  // char* would stop at the first one. N counts the terminating NUL the compiler adds, hence N -
  // 1.
  return std::string(literal, N - 1);
}

// The value is cut by position, not at a separator. "4597300 5822800" has 15 characters: 1-7 give
// 4597300, 8-14 are " 582280" and give 582280, and the last 0 falls outside. A leading blank or a
// sign is accepted within a field, but one stray character anywhere in it makes that whole field 0
// and leaves the other field as it is.
TEST(SiteConversionTest, ParsesCellPositions) {
  // `plain`: two 7-digit numbers, the only form read without a warning.
  struct Case {
    const char* value;
    int32_t easting, northing;
    bool plain;
  } cases[] = {
      {"35700005940000", 3570000, 5940000, true},
      {"3570000 594000", 3570000, 594000, false},
      {"  12345 594000", 12345, 594000, false},
      {"35700005940000trailing", 3570000, 5940000, true},
      {"3570000", 3570000, 0, false},
      {"357000x5940000", 0, 5940000, false},
      {"-0999995940000", -99999, 5940000, false},
      {"", 0, 0, false},
      {"3570000594000 ", 3570000, 0, false},  // a trailing blank is not a number
      {"3570000\t594000", 3570000, 0, false},  // a tab is no blank
      {"4597300 5822800", 4597300, 582280, false},  // a blank typed inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CellPosition p = ParseCellPosition(c.value);
    EXPECT_EQ(p.easting, c.easting);
    EXPECT_EQ(p.northing, c.northing);
    // Plainness is judged apart from the numbers read: "3570000 594000" yields two usable numbers
    // and is still not plain, while text after character 14 does not matter.
    EXPECT_EQ(IsPlainCellPosition(c.value), c.plain);
  }
}

// With one or two cells the expected site is the sum of the coordinates divided by the number of
// cells with an easting: (3570001 + 3570002) / 2 is 3570001.5, cut to 3570001. A missing cell's
// northing still enters the sum, hence 5940010. Three cells give the circumcentre, which in a
// right triangle is the middle of the long side: 3570000 and 3572000 give 3571000. Equal or
// collinear cells have no such point. The last row uses the extremes seven characters can hold,
// -999999 and 9999999.
TEST(SiteConversionTest, SitePositionFromItsCells) {
  const CellPosition none{};
  struct Case {
    const char* name;
    CellPosition a, b, c;
    std::optional<CellPosition> site;
  } cases[] = {
      {"no cell", none, none, none, std::nullopt},
      {"one cell", none, {3570000, 5940000}, none, CellPosition{3570000, 5940000}},
      {"one cell, a missing cell's northing counts", {0, 10}, {3570000, 5940000}, none,
       CellPosition{3570000, 5940010}},
      {"two cells truncate", {3570001, 5940001}, {3570002, 5940002}, none,
       CellPosition{3570001, 5940001}},
      {"three cells: circumcentre", {3570000, 5940000}, {3572000, 5940000}, {3570000, 5942000},
       CellPosition{3571000, 5941000}},
      {"three cells, quotient truncated toward zero", {3570000, 5940000}, {3570003, 5940000},
       {3570000, 5940001}, CellPosition{3570001, 5940000}},
      {"three equal cells", {3570000, 5940000}, {3570000, 5940000}, {3570000, 5940000},
       std::nullopt},
      {"three collinear cells", {3570000, 5940000}, {3571000, 5941000}, {3572000, 5942000},
       std::nullopt},
      {"far apart, no overflow", {-999999, -999999}, {9999999, -999999}, {-999999, 9999999},
       CellPosition{4500000, 4500000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<CellPosition> site = SitePosition(c.a, c.b, c.c);
    // Stops the row on a mismatch, because the comparisons below read both optionals and reading
    // an empty one is undefined.
    ASSERT_EQ(site.has_value(), c.site.has_value());
    // Rows that expect no marker have no coordinates left to compare.
    if (site) {
      EXPECT_EQ(site->easting, c.site->easting);
      EXPECT_EQ(site->northing, c.site->northing);
    }
  }
}

// The code goes before the last four characters whatever they are, so a target shorter than that
// gets it at the front: "ovl" gives "ABovl". Dots are replaced only where they would form a whole
// path component: "dir/.ovl" with ".." gives the file name "...ovl" and keeps them, whereas
// "a//xyz" splits into "a/" and "/xyz", where ".." would stand alone between two slashes.
TEST(SiteConversionTest, RegionFilePathStaysInTheTargetFolder) {
  struct Case {
    const char* target;
    // A std::string, unlike its neighbours, so that the row with a NUL inside the code can carry
    // its full length.
    std::string region;
    const char* path;
  } cases[] = {
      {"./viagovl.ovl", "ABC", "./viagovlABC.ovl"},
      {"/data/out.ovl", "HH", "/data/outHH.ovl"},
      {"./viagovl.ovl", "A/B", "./viagovlA_B.ovl"},
      {"./viagovl.ovl", "../", "./viagovl.._.ovl"},
      {"./viagovl.ovl", std::string("A\0B", 3), "./viagovlA_B.ovl"},
      {"ovl", "AB", "ABovl"},
      {"dir/.ovl", "..", "dir/...ovl"},
      {"dir/x/abcd", "..", "dir/x/..abcd"},
      {"a//xyz", "..", "a/__/xyz"},  // the code alone would name the parent folder
      {"/abc", ".", "_/abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(RegionFilePath(c.target, c.region), c.path);
  }
}

// The recount has to cover files the run itself wrote, not just those found in the working folder.
TEST(SiteConversionTest, TargetOutsideTheWorkingFolderIsRecountedToo) {
  TempFolder work;
  TempFolder elsewhere;
  WriteBytes(work.File("trace_dozo221.log"), "[ABC0012345]\r\nCellA=35700005940000\r\n");
  // Declared after the temp folders and therefore destroyed before them.
  ScopedWorkingFolder cwd(work.path());
  SiteConversionSettings settings;
  settings.target_path = elsewhere.File("out.ovl");
  settings.mode = kNormalPerRegion;
  SiteConversionResult result = RunSiteConversion(settings, nullptr);
  ASSERT_TRUE(result.status.ok()) << result.status.message();
  EXPECT_EQ(result.objects, 1);
  // In per-region mode the target is opened first but the symbols go to the region's file, so the
  // target comes out with a count of 0.
  EXPECT_EQ(ReadBytes(elsewhere.File("out.ovl")), "[Overlay]\r\nSymbols=0\r\n\r\n");
  // One site makes two symbols, its marker and its label. The region code ABC is the start of the
  // site id.
  EXPECT_NE(ReadBytes(elsewhere.File("outABC.ovl")).find("[Overlay]\r\nSymbols=2\r\n"),
            std::string::npos);
}

// A list that is not there, or is no list, is an error before anything is
// written: no empty target appears, no file of the folder is recounted.
TEST(SiteConversionTest, SourceThatIsNoListEndsTheRunBeforeAnyWrite) {
  struct Case {
    const char* name;
    // "-" stands for no file at all, which keeps the empty string free to mean a folder.
    std::string source;  // the bytes of ./list.log; empty: a folder there
    // The start of the text after the path; empty where just the path part of the message is
    // checked.
    const char* reason;
    common::Status::Kind kind;
  } cases[] = {
      {"missing", "-", "No such file or directory", common::Status::Kind::kNotFound},
      {"binary", Bytes("\x7f" "ELF\2\1\1\0\0[A]\r\n"),
       "not an INI text file (it holds a NUL byte)", common::Status::Kind::kIoError},
      {"text without a section", "CellA=35700005940000\r\n",
       "not an INI text file (it holds text but no section)", common::Status::Kind::kIoError},
      {"a folder", "", "", common::Status::Kind::kIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder work;
    // It has no "Overlay" section, so a recount would add one and show up in the bytes.
    const std::string foreign = "[Symbol 1]\r\nTyp=6\r\n";
    WriteBytes(work.File("other.ovl"), foreign);
    if (c.source.empty()) std::filesystem::create_directory(work.File("list.log"));
    else if (c.source != "-") WriteBytes(work.File("list.log"), c.source);
    ScopedWorkingFolder cwd(work.path());
    SiteConversionSettings settings;
    settings.source_path = "./list.log";
    SiteConversionResult result = RunSiteConversion(settings, nullptr);
    EXPECT_EQ(result.status.kind(), c.kind);
    // rfind with position 0 can match only at the start, which makes this a prefix test; the
    // message may go on after the reason.
    EXPECT_EQ(result.status.message().rfind("Cannot open file ./list.log: " + std::string(c.reason), 0),
              0u)
        << result.status.message();
    EXPECT_FALSE(std::filesystem::exists(work.File("viagovl.ovl")));
    EXPECT_EQ(ReadBytes(work.File("other.ovl")), foreign);
  }
}

// A value that is not two 7-digit numbers is read as always, the output
// unchanged, and named once each time it is read.
TEST(SiteConversionTest, UnclearCellValuesAreNamed) {
  // Three kinds of value in one list: CellA is unclear, CellB is empty and CellC is plain. One
  // warning is expected, so an empty value must not be named although IsPlainCellPosition is false
  // for it.
  const std::string unclear = "[HAM0112301]\r\nCellA = 4597300 5822800\r\nCellB=\r\n"
                              "[HAM0112302]\r\nCellC=35700005940000\r\n";
  TempFolder work;
  WriteBytes(work.File("trace_dozo221.log"), unclear);
  ScopedWorkingFolder cwd(work.path());
  SiteConversionResult result = RunSiteConversion({}, nullptr);
  ASSERT_TRUE(result.status.ok()) << result.status.message();
  EXPECT_EQ(result.cell_warnings,
            std::vector<std::string>{"site HAM0112301, CellA=4597300 5822800: not two 7-digit "
                                     "numbers; read as easting 4597300, northing 582280"});
  EXPECT_EQ(SiteSummaryText(result), "2 objects converted. 1 cell value unclear (see warnings).");
  // Without warnings the second sentence of the summary has to vanish.
  result.cell_warnings.clear();
  EXPECT_EQ(SiteSummaryText(result), "2 objects converted.");

  // The same list written plainly with the misread northing: the same overlay.
  const std::string unclear_overlay = ReadBytes(work.File("viagovl.ovl"));
  // A run adds to an existing target, so the first overlay must go or the second run would number
  // on after its symbols.
  std::filesystem::remove(work.File("viagovl.ovl"));
  // "4597300 582280" is 14 characters long and splits into the same two fields as the longer value
  // did. CellB is absent here instead of empty, which must make no difference either.
  WriteBytes(work.File("trace_dozo221.log"),
             "[HAM0112301]\r\nCellA=4597300 582280\r\n[HAM0112302]\r\nCellC=35700005940000\r\n");
  ASSERT_TRUE(RunSiteConversion({}, nullptr).status.ok());
  EXPECT_EQ(ReadBytes(work.File("viagovl.ovl")), unclear_overlay);
}

TEST(SiteConversionTest, FileErrorEndsTheRunAndKeepsSavedFiles) {
  TempFolder work;
  WriteBytes(work.File("trace_dozo221.log"),
             "[AAA0012345]\r\nCellA=35700005940000\r\n[BBB0012345]\r\nCellA=35700005940000\r\n");
  // Made read-only below: the file can still be loaded when its site is reached, so the error does
  // not come until the file is to be replaced.
  WriteBytes(work.File("viagovlBBB.ovl"), "[Symbol 1]\r\nTyp=6\r\n");
  ::chmod(work.File("viagovlBBB.ovl").c_str(), 0444);
  ScopedWorkingFolder cwd(work.path());
  std::vector<int> progress;
  SiteConversionSettings settings;
  settings.mode = kNormalPerRegion;
  SiteConversionResult result =
      RunSiteConversion(settings, [&](int n) { progress.push_back(n); });
  ASSERT_FALSE(result.status.ok());
  EXPECT_NE(result.status.message().find("./viagovlBBB.ovl"), std::string::npos)
      << result.status.message();
  // Both sites were reported, which places the failure after the site loop, in the writing of the
  // files.
  EXPECT_EQ(progress, (std::vector<int>{1, 2}));
  // Files are written at the end, in the order first opened: the first
  // region's is complete, the read-only one as it was.
  EXPECT_NE(ReadBytes(work.File("viagovlAAA.ovl")).find("[Symbol 2]"), std::string::npos);
  EXPECT_NE(ReadBytes(work.File("viagovlAAA.ovl")).find("[Overlay]\r\nSymbols=2\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadBytes(work.File("viagovlBBB.ovl")), "[Symbol 1]\r\nTyp=6\r\n");
}

TEST(SiteConversionTest, RegionRunThatFailsChangesNoFile) {
  // The files of a run that stops half way hold either their old content or
  // the complete new one; here the run stops before anything is complete.
  TempFolder work;
  // The second site's region file is the one that cannot be loaded, so the run stops while the
  // first region's new symbols exist in memory alone.
  WriteBytes(work.File("trace_dozo221.log"),
             "[AAA0012345]\r\nCellA=35700005940000\r\n[BBB0012345]\r\nCellA=35700005940000\r\n");
  const std::string target = "[Symbol 1]\r\nTyp=6\r\n\r\n[Overlay]\r\nSymbols=1\r\n\r\n";
  // With no "Overlay" section and a comment line, these bytes would not survive a rewrite
  // unchanged.
  const std::string region = "; drawn by hand\r\n[Symbol 1]\r\nTyp=2\r\n";
  WriteBytes(work.File("viagovl.ovl"), target);
  WriteBytes(work.File("viagovlAAA.ovl"), region);
  std::filesystem::create_directory(work.File("viagovlBBB.ovl"));  // cannot be loaded
  ScopedWorkingFolder cwd(work.path());
  SiteConversionSettings settings;
  settings.mode = kDetailedPerRegion;
  SiteConversionResult result = RunSiteConversion(settings, nullptr);
  ASSERT_FALSE(result.status.ok());
  EXPECT_NE(result.status.message().find("./viagovlBBB.ovl"), std::string::npos)
      << result.status.message();
  EXPECT_EQ(ReadBytes(work.File("viagovl.ovl")), target);
  EXPECT_EQ(ReadBytes(work.File("viagovlAAA.ovl")), region);
}

// A stop asked for before a site, or before the files are written, ends
// the run with every file as it was.
TEST(SiteConversionTest, StopWritesNothing) {
  struct Case {
    const char* name;
    int stop_at_call;  // 0: no stop; calls 1 and 2 come before the sites, 3 before writing
    bool stopped;
    std::vector<int> progress;
  } cases[] = {
      {"before the first site", 1, true, {}},
      {"before the second site", 2, true, {1}},
      {"before writing", 3, true, {1, 2}},
      {"never", 0, false, {1, 2}},
  };
  const std::string target = "[Symbol 1]\r\nTyp=6\r\n\r\n[Overlay]\r\nSymbols=1\r\n\r\n";
  const std::string region = "; drawn by hand\r\n[Symbol 1]\r\nTyp=2\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder work;
    WriteBytes(work.File("trace_dozo221.log"),
               "[AAA0012345]\r\nCellA=35700005940000\r\n[BBB0012345]\r\nCellA=35700005940000\r\n");
    WriteBytes(work.File("viagovl.ovl"), target);
    WriteBytes(work.File("viagovlAAA.ovl"), region);
    ScopedWorkingFolder cwd(work.path());
    SiteConversionSettings settings;
    settings.mode = kNormalPerRegion;
    int asked = 0;
    settings.stop_requested = [&] { return ++asked == c.stop_at_call; };
    std::vector<int> progress;
    SiteConversionResult result = RunSiteConversion(settings, [&](int n) { progress.push_back(n); });
    EXPECT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(result.stopped, c.stopped);
    EXPECT_EQ(progress, c.progress);
    EXPECT_EQ(ReadBytes(work.File("viagovlAAA.ovl")) == region, c.stopped);
    EXPECT_EQ(std::filesystem::exists(work.File("viagovlBBB.ovl")), !c.stopped);
    if (c.stopped) {
      EXPECT_EQ(ReadBytes(work.File("viagovl.ovl")), target);
      size_t files = 0;
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(work.path())) ++files;
      EXPECT_EQ(files, 3u);
    }
  }
}

TEST(SiteConversionTest, RecountLeavesFilesThatAreNoIniTextAsTheyAre) {
  // An overlay in the viewer's binary form, or a note that happens to end in
  // .ovl, would come out of a recount as an empty overlay.
  struct Foreign {
    const char* name;
    std::string bytes;
  } foreign[] = {
      {"binary.ovl", Bytes("OVL2\0\1\0\0[Symbol 1]\r\nTyp=6\r\n\0\xff")},
      {"notes.ovl", "notes on the drive of 12 May\nno sections here\n"},
      {"nul-in-a-section.ovl", Bytes("[Symbol 1]\r\nTyp=6\0\r\n")},
  };
  TempFolder work;
  WriteBytes(work.File("trace_dozo221.log"), "[ABC0012345]\r\nCellA=35700005940000\r\n");
  for (const Foreign& f : foreign) WriteBytes(work.File(f.name), f.bytes);
  WriteBytes(work.File("comments-only.ovl"), "; nothing yet\r\n");
  ScopedWorkingFolder cwd(work.path());
  SiteConversionResult result = RunSiteConversion(SiteConversionSettings{}, nullptr);
  ASSERT_TRUE(result.status.ok()) << result.status.message();
  ASSERT_EQ(result.warnings.size(), std::size(foreign));
  for (size_t i = 0; i < std::size(foreign); ++i) {
    SCOPED_TRACE(foreign[i].name);
    EXPECT_EQ(ReadBytes(work.File(foreign[i].name)), foreign[i].bytes);
    EXPECT_NE(result.warnings[i].find(std::string("./") + foreign[i].name), std::string::npos)
        << result.warnings[i];
  }
  // Text without symbols is still an overlay text, and is recounted; its
  // comment stays.
  EXPECT_EQ(ReadBytes(work.File("comments-only.ovl")),
            "; nothing yet\r\n[Overlay]\r\nSymbols=0\r\n\r\n");
  EXPECT_NE(ReadBytes(work.File("viagovl.ovl")).find("Symbols=2"), std::string::npos);
}

// A recount stops at the first file it cannot write; the warnings of the
// files before it are kept, to be told ahead of the error, and no file
// after it is looked at.
TEST(SiteConversionTest, FailedRecountKeepsTheWarningsBeforeIt) {
  TempFolder work;
  WriteBytes(work.File("trace_dozo221.log"), "[ABC0012345]\r\nCellA=35700005940000\r\n");
  WriteBytes(work.File("a-notes.ovl"), "notes, no sections\n");
  WriteBytes(work.File("b-read-only.ovl"), "[Symbol 1]\r\nTyp=6\r\n");
  ::chmod(work.File("b-read-only.ovl").c_str(), 0444);
  WriteBytes(work.File("c-notes.ovl"), "more notes\n");
  ScopedWorkingFolder cwd(work.path());
  SiteConversionResult result = RunSiteConversion(SiteConversionSettings{}, nullptr);
  ASSERT_FALSE(result.status.ok());
  EXPECT_NE(result.status.message().find("./b-read-only.ovl"), std::string::npos)
      << result.status.message();
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_NE(result.warnings[0].find("./a-notes.ovl"), std::string::npos) << result.warnings[0];
  // The run's own target came first and was written.
  EXPECT_NE(ReadBytes(work.File("viagovl.ovl")).find("Symbols=2"), std::string::npos);
  EXPECT_EQ(ReadBytes(work.File("b-read-only.ovl")), "[Symbol 1]\r\nTyp=6\r\n");
}

TEST(SiteConversionTest, TargetThatIsNoIniTextIsRefused) {
  const std::string binary = Bytes("OVL2\0\1\0\0");
  // The two modes reach the refusal by different ways: the single file is refused when the target
  // is opened, the region file when the run switches to it at the first site.
  for (int mode : {kNormalSingleFile, kNormalPerRegion}) {
    SCOPED_TRACE(mode);
    TempFolder work;
    WriteBytes(work.File("trace_dozo221.log"), "[ABC0012345]\r\nCellA=35700005940000\r\n");
    // In per-region mode the plain target does not exist and opens as empty, so the region's file
    // is the one that ends the run.
    const std::string taken = mode == kNormalSingleFile ? "viagovl.ovl" : "viagovlABC.ovl";
    WriteBytes(work.File(taken), binary);
    ScopedWorkingFolder cwd(work.path());
    SiteConversionSettings settings;
    settings.mode = mode;
    SiteConversionResult result = RunSiteConversion(settings, nullptr);
    ASSERT_FALSE(result.status.ok());
    EXPECT_NE(result.status.message().find("./" + taken), std::string::npos)
        << result.status.message();
    EXPECT_EQ(ReadBytes(work.File(taken)), binary);
  }
}

}  // namespace
}  // namespace daviderez
