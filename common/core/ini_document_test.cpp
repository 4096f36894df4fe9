#include "common/core/ini_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "common/core/testing/ini_lookups.h"
#include "common/core/testing/read_only_mount.h"
#include "common/core/testing/temp_folder.h"
#include "common/core/text_case.h"

namespace common {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

class IniDocumentTest : public ::testing::Test {
 protected:
  // Loads `bytes` from a file and returns what a save writes back.
  std::string Roundtrip(const std::string& bytes) {
    WriteBytes(path_, bytes);
    IniDocument doc;
    EXPECT_TRUE(doc.Load(path_).ok());
    EXPECT_TRUE(doc.Save().ok());
    return ReadBytes(path_);
  }

  // The document loaded from `file` finds what SectionsSeenIn sees: the
  // same section names, and for every `step`-th section that no later one
  // of its name hides, the last value of each of its keys.
  void ExpectLookupsAsSeen(const std::string& file, size_t step = 1) {
    WriteBytes(path_, file);
    IniDocument doc;
    ASSERT_TRUE(doc.Load(path_).ok());
    const std::vector<testing::SeenSection> seen = testing::SectionsSeenIn(file);
    std::vector<std::string> names;
    for (const testing::SeenSection& section : seen) names.push_back(section.name);
    ASSERT_EQ(doc.SectionNames(), names);
    for (size_t i = 0; i < seen.size(); i += step) {
      bool hidden = false;
      for (size_t later = i + 1; later < seen.size() && !hidden; ++later)
        hidden = EqualsIgnoringCase(seen[later].name, seen[i].name);
      if (hidden) continue;
      for (const auto& [key, value] : seen[i].keys) {
        std::string last = value;
        for (const auto& [other, other_value] : seen[i].keys)
          if (EqualsIgnoringCase(other, key)) last = other_value;
        EXPECT_EQ(doc.ReadString(seen[i].name, key, "none"), last) << seen[i].name << " " << key;
      }
    }
  }

  TempFolder folder_;
  std::string path_ = folder_.File("doc.ini");
};

TEST_F(IniDocumentTest, SavesBackEveryByteItLoadedAndReadsTheTidyForm) {
  struct Case {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    const char* value;  // what a lookup gives
  } cases[] = {
      {"empty file", "", "A", "k", "none"},
      {"only comments", "; a\r\n\r\n;b\r\n", "A", "k", "none"},
      {"text before the first section", "loose=1\r\n[A]\r\nk=v\r\n", "A", "k", "v"},
      {"text before the first section is no key", "k=1\r\n[A]\r\n", "A", "k", "none"},
      {"comments and blank lines inside a section", "[A]\r\n; k=no\r\n\r\nk=v\r\n\r\n\r\n", "A",
       "k", "v"},
      {"blanks around = and the name", "  [ A ]  \r\n  k  =  v w  \r\n", "A", "k", "v w"},
      {"LF and CR line ends", "[A]\nk=v\r[B]\r\nx=1", "B", "x", "1"},
      {"a lone CR ends a key line", "[A]\r\nk=v\rw=1\r\n", "A", "k", "v"},
      {"split at the first =", "[A]\r\nk = a=b\r\n", "A", "k", "a=b"},
      {"repeated sections: the last is found", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n", "A", "k", "2"},
      {"control characters trimmed", "\t[A]\x01\r\n\x1fk=v\t\r\n", "A", "k", "v"},
      {"empty section name", "[]\r\nk=v\r\n", "", "k", "v"},
      {"lone bracket is text", "[A]\r\n[\r\nk=v", "A", "k", "v"},
      {"byte-order mark before the first section", "\xEF\xBB\xBF[A]\r\nk=v\r\n", "A", "k", "v"},
      {"byte-order mark and a comment", "\xEF\xBB\xBF; list\n[A]\nk=v\n", "A", "k", "v"},
      {"a mark that is not at the start is text", "[A]\r\n\xEF\xBB\xBFk=v\r\n", "A", "k", "none"},
      {"header with text after it is a line", "[A]\r\n[B] x\r\nk=v\r\n", "A", "k", "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path_, c.file);
    IniDocument doc;
    ASSERT_TRUE(doc.Load(path_).ok());
    EXPECT_EQ(doc.ReadString(c.section, c.key, "none"), c.value);
    ASSERT_TRUE(doc.Save().ok());
    EXPECT_EQ(ReadBytes(path_), c.file);
  }
}

TEST_F(IniDocumentTest, ChangesTouchOnlyTheirOwnLines) {
  // A hand-kept list: a byte-order mark, a note before the first section,
  // LF line ends, "Key = value", comments and blank lines.
  const std::string list =
      "\xEF\xBB\xBF; cell sites, kept by hand\n"
      "\n"
      "[A1]\n"
      "; planned site, no cells yet\n"
      "CellA = 35700005940000\n"
      "\n"
      "; the same site again, with corrected positions\n"
      "[B2]\n"
      "  CellB = 35800005950000  \n"
      "; end of B2\n"
      "\n"
      "[C3]\n"
      "CellC=35900005960000";  // no final line end
  struct Case {
    const char* name;
    std::function<void(IniDocument&)> change;
    std::string saved;
  } cases[] = {
      {"nothing", [](IniDocument&) {}, list},
      {"an existing key: only its line, with its line end",
       [](IniDocument& d) { d.WriteString("b2", "cellb", "1"); },
       "\xEF\xBB\xBF; cell sites, kept by hand\n\n[A1]\n; planned site, no cells yet\n"
       "CellA = 35700005940000\n\n; the same site again, with corrected positions\n[B2]\n"
       "cellb=1\n; end of B2\n\n[C3]\nCellC=35900005960000"},
      {"a new key after the section's last key, before its comments",
       [](IniDocument& d) { d.WriteString("B2", "CellC", "2"); },
       "\xEF\xBB\xBF; cell sites, kept by hand\n\n[A1]\n; planned site, no cells yet\n"
       "CellA = 35700005940000\n\n; the same site again, with corrected positions\n[B2]\n"
       "  CellB = 35800005950000  \nCellC=2\n; end of B2\n\n[C3]\nCellC=35900005960000"},
      {"a new key after the last line of the file",
       [](IniDocument& d) { d.WriteString("C3", "CellA", "3"); },
       list + "\nCellA=3"},
      {"an erased section keeps its comments",
       [](IniDocument& d) { d.EraseSection("a1"); },
       "\xEF\xBB\xBF; cell sites, kept by hand\n\n; planned site, no cells yet\n"
       "; the same site again, with corrected positions\n[B2]\n"
       "  CellB = 35800005950000  \n; end of B2\n\n[C3]\nCellC=35900005960000"},
      {"a new section after the last line, in the file's line ends",
       [](IniDocument& d) {
         d.WriteString("D4", "CellA", "4");
         d.AppendSection("E5", "x=1\r\ny=2\r\n");
       },
       list + "\n[D4]\nCellA=4\n\n[E5]\nx=1\ny=2\n\n"},
      {"the last section erased, then written anew",
       [](IniDocument& d) {
         d.EraseSection("C3");
         d.WriteString("C3", "CellC", "5");
       },
       "\xEF\xBB\xBF; cell sites, kept by hand\n\n[A1]\n; planned site, no cells yet\n"
       "CellA = 35700005940000\n\n; the same site again, with corrected positions\n[B2]\n"
       "  CellB = 35800005950000  \n; end of B2\n\n[C3]\nCellC=5\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path_, list);
    IniDocument doc;
    ASSERT_TRUE(doc.Load(path_).ok());
    c.change(doc);
    ASSERT_TRUE(doc.Save().ok());
    EXPECT_EQ(ReadBytes(path_), c.saved);
  }
  // A file of CR line ends gets CR line ends; a new file CR LF.
  WriteBytes(path_, "[A]\rk=v\r");
  IniDocument doc;
  ASSERT_TRUE(doc.Load(path_).ok());
  doc.WriteString("A", "n", "1");
  ASSERT_TRUE(doc.Save().ok());
  EXPECT_EQ(ReadBytes(path_), "[A]\rk=v\rn=1\r");
  IniDocument fresh(folder_.File("new.ini"));
  fresh.WriteString("A", "k", "v");
  ASSERT_TRUE(fresh.Save().ok());
  EXPECT_EQ(ReadBytes(folder_.File("new.ini")), "[A]\r\nk=v\r\n\r\n");
}

TEST_F(IniDocumentTest, TellsAFileThatIsNoIniText) {
  struct Case {
    const char* name;
    std::string file;
    const char* reason;
  } cases[] = {
      {"a NUL byte in a section", std::string("[A]\r\nk=v\0\r\n", 11), "it holds a NUL byte"},
      {"a binary header", std::string("OVL\0\1\2", 6), "it holds a NUL byte"},
      {"text and no section", "a note\nanother line\n", "it holds text but no section"},
      {"text before a section", "a note\n[A]\r\nk=v\r\n", ""},
      {"a byte-order mark before the first section", "\xEF\xBB\xBF[A]\r\n", ""},
      {"a byte-order mark and text", "\xEF\xBB\xBF" "a note\n", "it holds text but no section"},
      {"comments only", "; a\r\n\r\n", ""},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path_, c.file);
    IniDocument doc;
    ASSERT_TRUE(doc.Load(path_).ok());
    EXPECT_EQ(doc.not_ini_reason(), c.reason);
  }
  IniDocument doc;
  ASSERT_TRUE(doc.Load(folder_.File("none.ini")).ok());
  EXPECT_EQ(doc.not_ini_reason(), "");
}

TEST_F(IniDocumentTest, LookupsIgnoreCaseAndFindTheLastOccurrence) {
  WriteBytes(path_, "[Site]\r\nKey=first\r\nkey=second\r\n[SITE]\r\nCellA=1\r\n[\xC4rger]\r\nx=7\r\n");
  IniDocument doc;
  ASSERT_TRUE(doc.Load(path_).ok());
  EXPECT_EQ(doc.ReadString("site", "CELLA", "none"), "1");
  EXPECT_EQ(doc.ReadString("site", "key", "none"), "none");  // the last [Site] has no Key
  EXPECT_EQ(doc.ReadString("\xE4rger", "X", "none"), "7");
  EXPECT_EQ(doc.ReadString("missing", "x", "dflt"), "dflt");
  EXPECT_EQ(doc.SectionNames(), (std::vector<std::string>{"Site", "SITE", "\xC4rger"}));

  doc.EraseSection("SITE");
  EXPECT_EQ(doc.ReadString("Site", "key", "none"), "second");  // the earlier one shows again
  doc.EraseSection("site");
  EXPECT_FALSE(doc.HasSection("site"));
  doc.EraseSection("site");  // missing: nothing happens
  EXPECT_EQ(doc.section_count(), 1u);
}

TEST_F(IniDocumentTest, ReadsIntegersLeniently) {
  WriteBytes(path_, "[Overlay]\r\nsymbols=12\r\nbad=1x\r\nneg=-3\r\nempty=\r\n");
  IniDocument doc;
  ASSERT_TRUE(doc.Load(path_).ok());
  EXPECT_EQ(doc.ReadInteger("OVERLAY", "Symbols", 0), 12);
  EXPECT_EQ(doc.ReadInteger("Overlay", "bad", 5), 5);
  EXPECT_EQ(doc.ReadInteger("Overlay", "neg", 5), -3);
  EXPECT_EQ(doc.ReadInteger("Overlay", "empty", 5), 5);
  EXPECT_EQ(doc.ReadInteger("Overlay", "missing", 9), 9);
}

TEST_F(IniDocumentTest, WritesReplaceInPlaceOrAppend) {
  WriteBytes(path_, "[A]\r\nx=1\r\nY=2\r\nz=3\r\n[B]\r\nq=0\r\n");
  IniDocument doc;
  ASSERT_TRUE(doc.Load(path_).ok());
  doc.WriteString("a", "y", "two");  // replaced in place, spelled as written now
  doc.WriteString("A", "w", "");     // new key at the end of its section
  doc.WriteInteger("C", "n", -42);   // new section at the end
  doc.EraseSection("B");
  doc.WriteString("B", "q", "again");  // written after an erase: a new section at the end
  ASSERT_TRUE(doc.Save().ok());
  EXPECT_EQ(ReadBytes(path_),
            "[A]\r\nx=1\r\ny=two\r\nz=3\r\nw=\r\n[C]\r\nn=-42\r\n\r\n[B]\r\nq=again\r\n\r\n");
}

TEST_F(IniDocumentTest, MissingFileIsAnEmptyDocumentAndSavesAsZeroBytes) {
  IniDocument doc;
  ASSERT_TRUE(doc.Load(folder_.File("none.ini")).ok());
  EXPECT_EQ(doc.section_count(), 0u);
  ASSERT_TRUE(doc.Save().ok());
  struct stat st {};
  ASSERT_EQ(::stat(folder_.File("none.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(IniDocumentTest, OnlyRegularFilesLoad) {
  std::string fifo = folder_.File("pipe.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {folder_.path().string(), fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    IniDocument doc;
    Status s = doc.Load(path);  // must neither hang nor read forever
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find(path), std::string::npos) << s.message();
    EXPECT_EQ(doc.section_count(), 0u);
  }
}

TEST_F(IniDocumentTest, AReadErrorEmptiesTheDocumentAndNamesTheFile) {
  // /proc/self/mem is a regular file whose first byte cannot be read, not
  // even by root: every read from the start fails with EIO.
  WriteBytes(path_, "[A]\r\nk=v\r\n");
  IniDocument doc;
  ASSERT_TRUE(doc.Load(path_).ok());
  Status s = doc.Load("/proc/self/mem");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "Cannot read file /proc/self/mem: Input/output error");
  EXPECT_EQ(doc.section_count(), 0u);
  EXPECT_FALSE(doc.HasSection("A"));
  EXPECT_EQ(doc.path(), "/proc/self/mem");
}

TEST_F(IniDocumentTest, AppendedSectionsMatchKeyByKeyWrites) {
  IniDocument by_key(folder_.File("a.ini"));
  IniDocument appended(folder_.File("b.ini"));
  by_key.WriteString("Symbol 1", "Typ", "6");
  by_key.WriteString("Symbol 1", "Col", "1");
  appended.AppendSection("Symbol 1", "Typ=6\r\nCol=1\r\n");
  ASSERT_TRUE(by_key.Save().ok());
  ASSERT_TRUE(appended.Save().ok());
  EXPECT_EQ(ReadBytes(folder_.File("a.ini")), ReadBytes(folder_.File("b.ini")));

  // A name that exists already: the old section stays, lookups find the new.
  appended.AppendSection("symbol 1", "Typ=2\r\n");
  EXPECT_EQ(appended.section_count(), 2u);
  EXPECT_EQ(appended.ReadString("Symbol 1", "Typ", ""), "2");
  EXPECT_EQ(appended.ReadString("Symbol 1", "Col", "none"), "none");
}

TEST_F(IniDocumentTest, FailedSaveLeavesThePreviousFileIntact) {
  const std::string original = "; keep me\r\n[A]\r\nk=v\r\n";
  std::string in_missing_folder = folder_.File("no-such-folder/x.ovl");
  std::string read_only = folder_.File("read-only.ovl");
  std::string locked_folder_file = folder_.File("locked/x.ovl");
  std::filesystem::create_directory(folder_.File("locked"));
  WriteBytes(read_only, original);
  ::chmod(read_only.c_str(), 0444);
  WriteBytes(locked_folder_file, original);
  testing::ReadOnlyMount locked(folder_.File("locked"));
  ASSERT_TRUE(locked.ok()) << locked.error();
  std::string a_folder = folder_.File("folder.ovl");
  std::filesystem::create_directory(a_folder);

  for (const std::string& target : {in_missing_folder, read_only, locked_folder_file, a_folder}) {
    SCOPED_TRACE(target);
    IniDocument doc;
    Status loaded = doc.Load(target);
    if (target == a_folder) {
      // A folder is refused when it is loaded already.
      EXPECT_FALSE(loaded.ok());
      continue;
    }
    ASSERT_TRUE(loaded.ok());
    doc.WriteString("B", "k", "new");
    Status s = doc.Save();
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find(target), std::string::npos) << s.message();
    if (target != in_missing_folder) {
      EXPECT_EQ(ReadBytes(target), original);
    }
    // The temporary file is gone.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path()))
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
    // The document still holds its content.
    EXPECT_EQ(doc.ReadString("B", "k", ""), "new");
  }
}

TEST_F(IniDocumentTest, SaveKeepsThePermissionsOfTheTarget) {
  WriteBytes(path_, "[A]\r\n");
  ::chmod(path_.c_str(), 0640);
  IniDocument doc;
  ASSERT_TRUE(doc.Load(path_).ok());
  doc.WriteString("A", "k", "v");
  ASSERT_TRUE(doc.Save().ok());
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniDocumentTest, SaveWritesThroughSymbolicLinks) {
  // The link stays a link; its target, existing or not yet, gets the content.
  std::filesystem::create_directory(folder_.File("real"));
  struct Case {
    const char* link;
    const char* target;  // as stored in the link
    const char* written;
  } cases[] = {
      {"live.ini", "real/live-target.ini", "real/live-target.ini"},
      {"dangling.ini", "real/missing.ini", "real/missing.ini"},
      {"real/relative.ini", "../relative-target.ini", "relative-target.ini"},
  };
  WriteBytes(folder_.File("real/live-target.ini"), "[Old]\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    std::filesystem::create_symlink(c.target, folder_.File(c.link));
    IniDocument doc(folder_.File(c.link));
    doc.WriteString("A", "k", "v");
    ASSERT_TRUE(doc.Save().ok());
    EXPECT_TRUE(std::filesystem::is_symlink(folder_.File(c.link)));
    EXPECT_EQ(ReadBytes(folder_.File(c.written)), "[A]\r\nk=v\r\n\r\n");
  }
}

TEST_F(IniDocumentTest, LoadsAcrossChunkBoundaries) {
  // The file is read a piece at a time: put a CR LF across the 1 MiB mark,
  // where one read ends, and a line longer than one read after it.
  const std::string head = "[A]\r\nk=";
  std::string filler((1 << 20) - 1 - head.size(), 'f');
  std::string big(3 << 20, 'x');
  std::string file = head + filler + "\r\n[B]\r\np=" + big + "\r\n";
  EXPECT_EQ(Roundtrip(file), file);
  IniDocument doc;
  ASSERT_TRUE(doc.Load(path_).ok());
  EXPECT_EQ(doc.ReadString("A", "k", "").size(), filler.size());
  EXPECT_EQ(doc.ReadString("B", "p", "").size(), big.size());
}

TEST_F(IniDocumentTest, SectionsAsSavedNextToUntidyOnes) {
  // Sections that stand in the file as a save writes them and untidy ones,
  // side by side: each saves as it stood and reads in its tidy form.
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"tidy sections", "[A]\r\nk=v\r\n\r\n[B]\r\nx=1\r\n\r\n"},
      {"comment after the empty line", "[A]\r\nk=v\r\n\r\n; note\r\n[B]\r\nx=1\r\n\r\n"},
      {"lines after the empty line", "[A]\r\nk=v\r\n\r\nx=1\r\n\r\n[B]\r\n\r\n"},
      {"two empty lines", "[A]\r\nk=v\r\n\r\n\r\n[B]\r\nx=1\r\n\r\n"},
      {"no empty line before the next", "[A]\r\nk=v\r\n[B]\r\nx=1\r\n\r\n"},
      {"last section without its empty line", "[A]\r\nk=v\r\n\r\n[B]\r\nx=1\r\n"},
      {"last line without its end", "[A]\r\nk=v\r\n\r\n[B]\r\nx=1"},
      {"blank beside = in the middle", "[A]\r\na=1\r\nk =v\r\nz=2\r\n\r\n"},
      {"blank-only line", "[A]\r\nk=v\r\n \r\n\r\n[B]\r\n\r\n"},
      {"LF in a tidy run", "[A]\r\nk=v\nw=1\r\n\r\n"},
      {"lone CR splits a line", "[A]\r\nk=v\rw=1\r\n\r\n"},
      {"blank inside the name", "[ A ]\r\nk=v\r\n\r\n[B ]\r\n\r\n"},
      {"NUL in the name", std::string("[A\0B]\r\nk=v\r\n\r\n", 14)},
      {"header with text after it", "[A] x\r\nk=v\r\n\r\n"},
      {"empty section", "[A]\r\n\r\n[B]\r\n\r\n"},
      {"= first and last", "[A]\r\n=v\r\nk=\r\n=\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Roundtrip(c.file), c.file);
    ExpectLookupsAsSeen(c.file);
  }
  // The section kept as it stood is an ordinary one: found, changed, erased.
  WriteBytes(path_, "[A]\r\nk=v\r\n\r\n[B]\r\nx=1\r\n\r\n[C]\r\n\r\n");
  IniDocument doc;
  ASSERT_TRUE(doc.Load(path_).ok());
  EXPECT_EQ(doc.ReadString("b", "X", ""), "1");
  doc.WriteString("A", "k", "changed");
  doc.EraseSection("C");
  ASSERT_TRUE(doc.Save().ok());
  EXPECT_EQ(ReadBytes(path_), "[A]\r\nk=changed\r\n\r\n[B]\r\nx=1\r\n\r\n");
}

TEST_F(IniDocumentTest, LoadsLargeFilesPieceByPiece) {
  // A file of several read blocks, lines of every kind and length: lines
  // cut by the ends of reads and blocks, a CR LF split across them, a line
  // longer than a block. What is saved is the file as it stood, and what
  // lookups find is its tidy form.
  std::mt19937 random(12345);
  auto next = [&random](uint32_t n) { return random() % n; };
  const char* const line_ends[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r"};
  std::string file;
  int section = 0;
  while (file.size() < (13u << 20)) {
    switch (next(12)) {
      case 0: file += "[S" + std::to_string(++section) + "]"; break;
      case 1: file += " [ s" + std::to_string(section) + " ] "; break;
      case 2: file += "; comment"; break;
      case 3: break;  // an empty line
      case 4: file += "k = v"; break;
      case 5: file += std::string(next(5000), 'x'); break;
      default: file += "Key" + std::to_string(next(1000)) + "=" + std::to_string(next(100000)); break;
    }
    file += line_ends[next(6)];
    if (file.size() > (6u << 20) && file.size() < (7u << 20))
      file += "[Long]\r\nline=" + std::string(9 << 20, 'L') + "\r\n\r\n";
  }
  EXPECT_EQ(Roundtrip(file), file);
  ExpectLookupsAsSeen(file, 97);
  // A CR LF cut between the first two reads of the line reader's buffer,
  // and at further powers of two, where larger reads would end.
  for (size_t cut : {size_t{128} << 10, size_t{256} << 10, size_t{4} << 20}) {
    SCOPED_TRACE(cut);
    std::string head = "[A]\r\nk=";
    std::string split = head + std::string(cut - 1 - head.size(), 'f') + "\r\n\r\n[B]\r\nx=1\r\n\r\n";
    ASSERT_EQ(split[cut - 1], '\r');
    EXPECT_EQ(Roundtrip(split), split);
  }
}

TEST_F(IniDocumentTest, LookupsAgreeWithAPlainListUnderAnyMixOfChanges) {
  // Thousands of sections under appends, writes, erasures and lookups in a
  // random order, repeated names and erasures that uncover an earlier
  // section of the same name among them, against a list searched from its
  // end. Halfway the document is saved and loaded again, so that changes
  // then meet sections indexed by a load as well as ones added since.
  struct Entry {
    std::string name;
    std::string value;
    bool erased = false;
  };
  std::vector<Entry> model;
  auto find = [&model](const std::string& name) -> Entry* {
    for (size_t i = model.size(); i-- > 0;)
      if (!model[i].erased && EqualsIgnoringCase(model[i].name, name)) return &model[i];
    return nullptr;
  };
  IniDocument doc(folder_.File("mix.ini"));
  std::mt19937 random(99);
  auto next = [&random](uint32_t n) { return random() % n; };
  for (int step = 0; step < 60000; ++step) {
    if (step == 30000) {
      ASSERT_TRUE(doc.Save().ok());
      ASSERT_TRUE(doc.Load(doc.path()).ok());
    }
    std::string name = (next(2) ? "Symbol " : "symbol ") + std::to_string(next(3000));
    std::string value = std::to_string(step);
    switch (next(step < 20000 ? 3 : 8)) {
      case 0:
        doc.AppendSection(name, "v=" + value + "\r\n");
        model.push_back({name, value});
        break;
      case 1:
        doc.WriteString(name, "v", value);
        if (Entry* e = find(name)) {
          e->value = value;
        } else {
          model.push_back({name, value});
        }
        break;
      case 2:
        EXPECT_EQ(doc.EraseSection(name), find(name) != nullptr);
        if (Entry* e = find(name)) e->erased = true;
        break;
      default: {
        Entry* e = find(name);
        ASSERT_EQ(doc.ReadString(name, "V", "none"), e ? e->value : "none") << name << " " << step;
      }
    }
  }
  std::string expected;
  for (const Entry& e : model)
    if (!e.erased) expected += "[" + e.name + "]\r\nv=" + e.value + "\r\n\r\n";
  ASSERT_TRUE(doc.Save().ok());
  EXPECT_EQ(ReadBytes(folder_.File("mix.ini")), expected);
}

}  // namespace
}  // namespace common
