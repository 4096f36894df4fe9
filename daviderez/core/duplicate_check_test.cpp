/*
 * Tests the duplicate check from its text helpers up to whole runs on files in temporary folders.
 * A cell key is a cell's value followed by its site's name; keys are loaded, sorted and compared
 * with their neighbours, so cells with equal positions meet as a conflict. A run hands each
 * conflict to the decide callback, applies the answer to the list in memory and writes the file
 * back at the end if something changed. The later tests pin the order of those callbacks and check
 * that a failed, refused or stopped run leaves the file's bytes alone.
 */
#include "daviderez/core/duplicate_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>

#include "common/core/testing/temp_folder.h"

namespace daviderez {

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// DuplicateConflict. Inside the unnamed namespace below, the lookup would miss it. The key index
// is not printed, so two conflicts that differ in it alone look the same in a failure message.
void PrintTo(const DuplicateConflict& c, std::ostream* out) {
  *out << "{" << c.first << ", " << c.second << ", kind " << static_cast<int>(c.kind) << "}";
}

namespace {

using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;
using Choice = DuplicateChoice;
using Kind = ConflictKind;

// Each position has exactly 14 characters, the length at which a key is split, so a site name
// appended to one comes back whole. The three ascend in byte order, so keys at kPos1 sort before
// keys at kPos2, and those before keys at kPos3.
constexpr char kPos1[] = "35700005940000";
constexpr char kPos2[] = "35710005941000";
constexpr char kPos3[] = "35720005942000";

// Builds one section with CRLF line ends and a blank line after it: Site("S", {"CellA=1"}) gives
// "[S]\r\nCellA=1\r\n\r\n". The blank line goes when the section is deleted, which is why the
// expected file after a deletion is simply the Site texts that remain, joined.
std::string Site(const std::string& name, const std::vector<std::string>& lines) {
  std::string text = "[" + name + "]\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "\r\n";
}

// A run on `file` that answers from `answers` (no choice once they run out)
// and records every conflict it is asked about.
struct RecordedRun {
  DuplicateCheckResult result;
  // In the order of asking, including conflicts that offer no choice.
  std::vector<DuplicateConflict> asked;
};

// Takes the answers by value because the callback uses them up from the front. Only decide is set;
// a run has to manage with the other callbacks left empty.
RecordedRun RunWithAnswers(const std::string& path, std::deque<Choice> answers) {
  RecordedRun run;
  DuplicateCheckCallbacks callbacks;
  // Capturing by reference works because the callback is used only during RunDuplicateCheck below,
  // while run and answers are still alive.
  callbacks.decide = [&](const DuplicateConflict& conflict) {
    // Recorded before an answer is looked up, so a conflict that finds the answers used up still
    // shows in asked.
    run.asked.push_back(conflict);
    if (answers.empty()) return Choice::kNoChoice;
    Choice answer = answers.front();
    answers.pop_front();
    return answer;
  };
  run.result = RunDuplicateCheck(path, callbacks);
  return run;
}

TEST(DuplicateCheckTest, TextsOfTheQuestion) {
  // The kind is left out: its default is the conflict between two different sites, the one that
  // offers choices.
  DuplicateConflict conflict{"A1", "B2"};
  EXPECT_EQ(DuplicateConflictMessage(conflict),
            "same coords found for different cells.\rcells are A1 and B2");
  struct Case {
    Choice choice;
    const char* caption;
  } cases[] = {
      {Choice::kKeepFirstDeleteSecond, "keep A1, delete B2"},
      {Choice::kKeepSecondDeleteFirst, "keep B2, delete A1"},
      {Choice::kMoveFirstIntoSecond, "move data from A1 => B2"},
      {Choice::kMoveSecondIntoFirst, "move data from B2 => A1"},
      {Choice::kNoChoice, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(DuplicateChoiceCaption(conflict, c.choice), c.caption);
  }
}

// A site in conflict with itself is told what was found and offered nothing:
// each of the four options would erase it.
TEST(DuplicateCheckTest, TextsOfASiteInConflictWithItself) {
  struct Case {
    DuplicateConflict conflict;
    const char* message;
  } cases[] = {
      {{"CGN0133002", "CGN0133002", Kind::kCellsOfOneSite},
       "site CGN0133002: two cells share one position"},
      {{"HAM0112302", "HAM0112302", Kind::kSiteStandsTwice},
       "site HAM0112302 stands twice in the list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_FALSE(OffersChoices(c.conflict));
    EXPECT_EQ(DuplicateConflictMessage(c.conflict), c.message);
    // Asks for the caption of each choice in the list, so a choice added there is covered here
    // too.
    for (Choice choice : kDuplicateChoices) EXPECT_EQ(DuplicateChoiceCaption(c.conflict, choice), "");
  }
  // The counter-check: without it, an OffersChoices that returned false for everything would pass.
  EXPECT_TRUE(OffersChoices({"A1", "B2"}));
}

TEST(DuplicateCheckTest, CellKeysInDocumentOrder) {
  TempFolder folder;
  WriteBytes(folder.File("sites.log"),
             "[S1]\nCellC=c1\nCellA=a1\nOther=x\n"
             "[S2]\nCellB=\n"          // an empty value is no cell
             "[S3]\ncella=a3\n"        // keys ignore letter case
             "[S1]\nCellB=b1later\n"); // a repeated name: the later section, twice
  common::IniDocument document;
  ASSERT_TRUE(document.Load(folder.File("sites.log")).ok());
  // A key is the value and then the section name, so a3 in S3 gives "a3S3". Sections are looked up
  // by name, so both S1 entries yield the later section's b1later, and c1 and a1 of the earlier
  // one appear nowhere. The result keeps document order; sorting is a separate step.
  EXPECT_EQ(LoadCellKeys(document),
            (std::vector<std::string>{"b1laterS1", "a3S3", "b1laterS1"}));
}

// The split counts characters and knows nothing of where the value ended. "123HAM0112301ABCD" has
// 17 characters, so 14 go to the position and "BCD" is left as the site. A key of 14 characters or
// fewer is all position, with an empty site.
TEST(DuplicateCheckTest, SplitsKeysAfterFourteenCharacters) {
  struct Case {
    const char* key;
    const char* position;
    const char* site;
  } cases[] = {
      {"35700005940000HAM01", "35700005940000", "HAM01"},
      {"123HAM0112301ABCD", "123HAM0112301A", "BCD"},  // a short value shifts the split
      {"12345", "12345", ""},
      {"35700005940000", "35700005940000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(CellKeyPosition(c.key), c.position);
    EXPECT_EQ(CellKeySiteId(c.key), c.site);
  }
}

// Cell keys sort by byte order of the whole key: unsigned bytes, letter
// case counting, a prefix first.
TEST(DuplicateCheckTest, SortsCellKeysByByteOrder) {
  // The expected orders tell byte order from its near relatives: "B" (0x42) before "b" (0x62)
  // rules out ignoring case, and "\xE4" last rules out comparing signed chars, where it would be
  // negative and come first. Equal keys must both survive, since duplicates are what the search
  // looks for.
  struct Case {
    std::vector<std::string> keys;
    std::vector<std::string> sorted;
  } cases[] = {
      {{}, {}},
      {{"b", "a", "c"}, {"a", "b", "c"}},
      {{"\xE4", "b", "B", "ba", "b"}, {"B", "b", "b", "ba", "\xE4"}},
      {{"35700005940000Z", "35700005940000", "3570000594000"},
       {"3570000594000", "35700005940000", "35700005940000Z"}},
  };
  // Not const, because SortCellKeys sorts the case's own list in place.
  for (Case& c : cases) {
    SortCellKeys(c.keys);
    EXPECT_EQ(c.keys, c.sorted);
  }
}

// Only neighbours in the sorted list are paired. For sites Z, X and Y at one position the order is
// X, Y, Z, which gives X-Y at key 1 and Y-Z at key 2 but no X-Z. A group of n keys at one position
// therefore yields n - 1 conflicts.
TEST(DuplicateCheckTest, FindsConflictsInSortedOrder) {
  std::string p1 = kPos1;
  std::string p2 = kPos2;
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    // In each conflict the first site, called P in the case names, is the one whose key sorts
    // earlier; the second is Q.
    std::vector<DuplicateConflict> conflicts;
    std::vector<size_t> met_at_key;  // the sorted key of each conflict's Q
  } cases[] = {
      {"none", {p1 + "A", p2 + "B"}, {}, {}},
      {"empty list", {}, {}, {}},
      {"one pair, sites by byte order", {p1 + "a1", p1 + "B2"}, {{"B2", "a1"}}, {1}},
      {"three sites make a chain",
       {p1 + "Z", p1 + "X", p1 + "Y"},
       {{"X", "Y"}, {"Y", "Z"}},
       {1, 2}},
      {"a site with itself", {p1 + "S", p1 + "S"}, {{"S", "S", Kind::kCellsOfOneSite}}, {1}},
      {"names equal but for letter case are one site",
       {p1 + "ab", p1 + "AB"},
       {{"AB", "ab", Kind::kCellsOfOneSite}},
       {1}},
      {"two groups",
       {p2 + "D", p1 + "B", p2 + "C", p1 + "A"},
       {{"A", "B"}, {"C", "D"}},
       {1, 3}},
      {"case matters in positions", {"3570000594000a" + std::string("X"),
                                     "3570000594000A" + std::string("Y")}, {}, {}},
      {"a short value shifts the split into the site id",
       {"12345678901" + std::string("ABCE"), "12345678901" + std::string("ABCD")},
       {{"D", "E"}},
       {1}},
      {"high bytes sort after ASCII", {p1 + "\xe4", p1 + "z"}, {{"z", "\xe4"}}, {1}},
      {"a lone key between two pairs",
       {p1 + "A", p1 + "B", p2 + "C", kPos3 + std::string("D"), kPos3 + std::string("E")},
       {{"A", "B"}, {"D", "E"}},
       {1, 4}},
  };
  // The document tells a site that stands twice from one with two cells at a position. With no
  // sections in it, a site paired with itself comes out as kCellsOfOneSite here; kSiteStandsTwice
  // needs a real list and is tested by the whole runs below.
  const common::IniDocument no_sections;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The search compares neighbours, so it needs sorted keys; unsorted, equal positions could lie
    // apart and be missed.
    SortCellKeys(c.keys);
    const std::vector<DuplicateConflict> found = FindDuplicateConflicts(no_sections, c.keys);
    // Equality of conflicts leaves out key_index: the expected ones do not set it, yet match
    // conflicts met at key 1 as well as at key 2. The indexes are therefore collected and compared
    // on their own.
    EXPECT_EQ(found, c.conflicts);
    std::vector<size_t> met_at_key;
    for (const DuplicateConflict& conflict : found) met_at_key.push_back(conflict.key_index);
    EXPECT_EQ(met_at_key, c.met_at_key);
  }
}

// Whole runs: the file, the answers given, what was asked, the file after.
TEST(DuplicateCheckTest, ResolvesConflictsAndSaves) {
  // CellC exists in A1 only, so a merge into B2 has an empty key to fill. Its value sorts after
  // the digits of the positions and meets no equal, so it causes no conflict itself.
  const std::string a1 = Site("A1", {"CellA=" + std::string(kPos1), "CellC=c-of-A1"});
  const std::string b2 = Site("B2", {"CellA=" + std::string(kPos1)});
  const std::string pair = a1 + b2;
  // The keys are taken from the list as read and not renewed after an answer. In the case of three
  // sites, Y is deleted first and Y-Z is still asked; moving Z into Y then creates a new Y at the
  // end with Z's cells, and the old CellC=yc is gone.
  struct Case {
    const char* name;
    std::string file;
    std::deque<Choice> answers;
    // For the repeated site R, both sections are read as the later one, so the sorted keys are
    // kPos1 R twice and kPos3 R twice: two conflicts. The earlier section's kPos2 is not seen. For
    // "ab" and "AB" both keys likewise hold the later section's kPos2, and "AB" sorts first.
    std::vector<DuplicateConflict> asked;
    // The exact bytes expected afterwards, with line ends, comments and any byte-order mark. Where
    // it equals the file field, the run must not write at all.
    std::string saved;
  } cases[] = {
      {"keep P, delete Q", pair, {Choice::kKeepFirstDeleteSecond}, {{"A1", "B2"}}, a1},
      {"keep Q, delete P", pair, {Choice::kKeepSecondDeleteFirst}, {{"A1", "B2"}}, b2},
      {"move P => Q fills Q's empty keys and writes no empty one",
       pair,
       {Choice::kMoveFirstIntoSecond},
       {{"A1", "B2"}},
       Site("B2", {"CellA=" + std::string(kPos1), "CellC=c-of-A1"})},
      {"move Q => P keeps P's own cells",
       pair,
       {Choice::kMoveSecondIntoFirst},
       {{"A1", "B2"}},
       a1},
      {"no choice leaves the file as it was, comments and LF line ends included",
       "; list\n[A1]\nCellA=" + std::string(kPos1) + "\n[B2]\nCellA=" + std::string(kPos1) + "\n",
       {Choice::kNoChoice},
       {{"A1", "B2"}},
       "; list\n[A1]\nCellA=" + std::string(kPos1) + "\n[B2]\nCellA=" + std::string(kPos1) + "\n"},
      {"three sites: Y deleted, then Z moved into a new Y at the end",
       Site("Z", {"CellA=" + std::string(kPos1), "CellB=zb"}) +
           Site("X", {"CellA=" + std::string(kPos1)}) +
           Site("Y", {"CellA=" + std::string(kPos1), "CellC=yc"}),
       {Choice::kKeepFirstDeleteSecond, Choice::kMoveSecondIntoFirst},
       {{"X", "Y"}, {"Y", "Z"}},
       Site("X", {"CellA=" + std::string(kPos1)}) +
           Site("Y", {"CellA=" + std::string(kPos1), "CellB=zb"})},
      {"two cells of one site: told, and kept whatever is answered",
       Site("S", {"CellA=" + std::string(kPos1), "CellB=" + std::string(kPos1)}) +
           Site("T", {"CellA=" + std::string(kPos2)}),
       {Choice::kKeepSecondDeleteFirst},
       {{"S", "S", Kind::kCellsOfOneSite}},
       Site("S", {"CellA=" + std::string(kPos1), "CellB=" + std::string(kPos1)}) +
           Site("T", {"CellA=" + std::string(kPos2)})},
      {"a repeated site is told once per cell of its later section, and kept",
       Site("R", {"CellA=" + std::string(kPos2)}) +
           Site("R", {"CellA=" + std::string(kPos1), "CellB=" + std::string(kPos3)}),
       {Choice::kKeepFirstDeleteSecond, Choice::kMoveFirstIntoSecond},
       {{"R", "R", Kind::kSiteStandsTwice}, {"R", "R", Kind::kSiteStandsTwice}},
       Site("R", {"CellA=" + std::string(kPos2)}) +
           Site("R", {"CellA=" + std::string(kPos1), "CellB=" + std::string(kPos3)})},
      {"names equal but for letter case: one site standing twice, kept",
       Site("ab", {"CellA=" + std::string(kPos1)}) + Site("AB", {"CellA=" + std::string(kPos2)}),
       {Choice::kMoveSecondIntoFirst},
       {{"AB", "ab", Kind::kSiteStandsTwice}},
       Site("ab", {"CellA=" + std::string(kPos1)}) + Site("AB", {"CellA=" + std::string(kPos2)})},
      {"after a site's own pair, the pair with another site offers the four choices",
       Site("S", {"CellA=" + std::string(kPos1), "CellB=" + std::string(kPos1)}) +
           Site("T", {"CellA=" + std::string(kPos1)}),
       {Choice::kKeepFirstDeleteSecond, Choice::kKeepFirstDeleteSecond},
       {{"S", "S", Kind::kCellsOfOneSite}, {"S", "T"}},
       Site("S", {"CellA=" + std::string(kPos1), "CellB=" + std::string(kPos1)})},
      {"answers beyond the conflicts are never asked for",
       Site("A", {"CellA=" + std::string(kPos1)}) + Site("B", {"CellA=" + std::string(kPos2)}),
       {Choice::kKeepFirstDeleteSecond},
       {},
       Site("A", {"CellA=" + std::string(kPos1)}) + Site("B", {"CellA=" + std::string(kPos2)})},
      {"a list without conflicts is not rewritten",
       "; list\r\nheader line\r\n[A]\r\n; note\r\nCellA = " + std::string(kPos1) + "\r\n",
       {},
       {},
       "; list\r\nheader line\r\n[A]\r\n; note\r\nCellA = " + std::string(kPos1) + "\r\n"},
      {"a change keeps the comments and spellings outside it",
       "; list\r\n[A]\r\n; note\r\nCellA = " + std::string(kPos1) + "\r\n[B]\r\nCellA=" +
           std::string(kPos1) + "\r\n",
       {Choice::kKeepFirstDeleteSecond},
       {{"A", "B"}},
       "; list\r\n[A]\r\n; note\r\nCellA = " + std::string(kPos1) + "\r\n"},
      {"a hand-kept list merged P => Q: P's lines go, its notes stay",
       "; sites\n[A1]\n; planned\nCellA = " + std::string(kPos1) + "\n\n; corrected\n[B2]\nCellA=" +
           std::string(kPos1) + "\nCellB = bb\n",
       {Choice::kMoveFirstIntoSecond},
       {{"A1", "B2"}},
       "; sites\n; planned\n; corrected\n[B2]\nCellA=" + std::string(kPos1) + "\nCellB = bb\n"},
      {"a hand-kept list merged Q => P: the moved cell after P's last, in LF",
       "; sites\n[A1]\n; planned\nCellA = " + std::string(kPos1) + "\n\n; corrected\n[B2]\nCellA=" +
           std::string(kPos1) + "\nCellB = bb\n",
       {Choice::kMoveSecondIntoFirst},
       {{"A1", "B2"}},
       "; sites\n[A1]\n; planned\nCellA = " + std::string(kPos1) + "\nCellB=bb\n\n; corrected\n"},
      {"a byte-order mark before the first site: the site is seen and the mark kept",
       "\xEF\xBB\xBF" + Site("A1", {"CellA=" + std::string(kPos1)}) + b2,
       {Choice::kKeepSecondDeleteFirst},
       {{"A1", "B2"}},
       "\xEF\xBB\xBF" + b2},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("trace_dozo221.log");
    WriteBytes(path, c.file);
    RecordedRun run = RunWithAnswers(path, c.answers);
    // An assertion that ends the whole test: the cases after a failed run are not tried.
    ASSERT_TRUE(run.result.status.ok()) << run.result.status.message();
    EXPECT_EQ(run.asked, c.asked);
    // Conflicts that were only told, or answered with no choice, count too.
    EXPECT_EQ(run.result.conflicts, static_cast<int>(c.asked.size()));
    EXPECT_EQ(ReadBytes(path), c.saved);
    // The flag must be set exactly when the bytes were to change, so the expectation is derived
    // from the two texts and not repeated in each case.
    EXPECT_EQ(run.result.saved, c.saved != c.file);
  }
}

TEST(DuplicateCheckTest, MissingFileIsAnErrorAndNotCreated) {
  TempFolder folder;
  const std::string path = folder.File("trace_dozo221.log");
  RecordedRun run = RunWithAnswers(path, {});
  EXPECT_EQ(run.result.status.kind(), common::Status::Kind::kNotFound);
  // The whole message is compared, so the wording of the system's error text is part of the
  // expectation.
  EXPECT_EQ(run.result.status.message(),
            "Cannot open file " + path + ": No such file or directory");
  EXPECT_TRUE(run.asked.empty());
  EXPECT_FALSE(run.result.saved);
  // Opening the path for writing at some point of the run would leave an empty list behind.
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A file that is no list (a NUL byte makes it binary) would be damaged by
// being written back: it is refused before anything is asked.
TEST(DuplicateCheckTest, FileThatIsNoIniTextIsRefusedAndKept) {
  using namespace std::string_literals;
  TempFolder folder;
  const std::string path = folder.File("trace_dozo221.log");
  // The s suffix keeps the NUL byte and what follows it. As a plain C string the literal would end
  // at "[B", and the file would hold no NUL.
  const std::string bytes = Site("A", {"CellA=1"}) + "[B\0]\r\nCellA=1\r\n"s;
  WriteBytes(path, bytes);
  RecordedRun run = RunWithAnswers(path, {Choice::kKeepFirstDeleteSecond});
  EXPECT_EQ(run.result.status.message(),
            "Cannot open file " + path + ": not an INI text file (it holds a NUL byte)");
  EXPECT_TRUE(run.asked.empty());
  EXPECT_FALSE(run.result.saved);
  EXPECT_EQ(ReadBytes(path), bytes);
  // Listing without a run refuses the same file.
  EXPECT_FALSE(ListDuplicateConflicts(path).ok());
}

// The maximum is the index of the last key, one less than the number of keys: three cells give
// "max 2", and positions run from 0 to 2. Position 0 is reported twice, once when reading starts
// and once for the first key.
TEST(DuplicateCheckTest, ReportsStepsAndProgress) {
  struct Case {
    const char* name;
    std::string file;
    // In the second case the sorted keys are kPos1 A, kPos2 A, kPos2 B and kPos3 C. The pair is
    // complete at index 2, so the question falls between "at 2" and "at 3". No saving step
    // appears, since kNoChoice changes nothing.
    std::vector<std::string> events;
  } cases[] = {
      {"no conflict",
       Site("A", {"CellA=1", "CellB=2"}) + Site("B", {"CellA=3"}),
       {"reading & sorting data", "at 0", "max 2", "searching for doubled coordinates", "at 0",
        "at 1", "at 2", "ready."}},
      {"a conflict is asked at its second key",
       Site("A", {"CellA=" + std::string(kPos1), "CellB=" + std::string(kPos2)}) +
           Site("B", {"CellA=" + std::string(kPos2)}) + Site("C", {"CellA=" + std::string(kPos3)}),
       {"reading & sorting data", "at 0", "max 3", "searching for doubled coordinates", "at 0",
        "at 1", "at 2", "asked A B", "at 3", "ready."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("sites.log");
    WriteBytes(path, c.file);
    std::vector<std::string> events;
    DuplicateCheckCallbacks callbacks;
    // Questions go into the same list as the progress events, which is what fixes their order
    // relative to each other.
    callbacks.decide = [&](const DuplicateConflict& conflict) {
      events.push_back("asked " + conflict.first + " " + conflict.second);
      return Choice::kNoChoice;
    };
    callbacks.step = [&](DuplicateCheckStep s) { events.emplace_back(DuplicateCheckStepText(s)); };
    callbacks.range = [&](int maximum) { events.push_back("max " + std::to_string(maximum)); };
    callbacks.position = [&](int p) { events.push_back("at " + std::to_string(p)); };
    ASSERT_TRUE(RunDuplicateCheck(path, callbacks).status.ok());
    EXPECT_EQ(events, c.events);
  }
}

TEST(DuplicateCheckTest, FailedSaveKeepsTheListAndStopsAtSaving) {
  TempFolder folder;
  const std::string path = folder.File("trace_dozo221.log");
  const std::string original = "; keep me\r\n" + Site("A1", {"CellA=" + std::string(kPos1)}) +
                               Site("B2", {"CellA=" + std::string(kPos1)});
  WriteBytes(path, original);
  ::chmod(path.c_str(), 0444);
  std::vector<DuplicateCheckStep> steps;
  DuplicateCheckCallbacks callbacks;
  // Deletes B2 in memory, so that there is a change to save and the run gets as far as saving.
  callbacks.decide = [](const DuplicateConflict&) { return Choice::kKeepFirstDeleteSecond; };
  callbacks.step = [&](DuplicateCheckStep s) { steps.push_back(s); };
  DuplicateCheckResult result = RunDuplicateCheck(path, callbacks);
  EXPECT_FALSE(result.status.ok());
  EXPECT_NE(result.status.message().find(path), std::string::npos) << result.status.message();
  // The ready step must not follow a failed save, so the last step reported tells where the run
  // ended.
  EXPECT_EQ(steps.back(), DuplicateCheckStep::kSaving);
  EXPECT_EQ(ReadBytes(path), original);
}

// Three sites at one position: a stop asked for before a key or before the
// save ends the run, and the list stays as it was although a choice changed
// it in memory.
TEST(DuplicateCheckTest, StopSavesNothing) {
  struct Case {
    const char* name;
    // With three keys, stopping at call 3 lets keys 0 and 1 through, which is one question (A1 and
    // B2). Stopping at call 4 comes after both questions and before the write.
    int stop_at_call;  // 0: no stop; calls 1 to 3 come before the keys, 4 before the save
    int asked;
    bool stopped;
  } cases[] = {
      {"before the first key", 1, 0, true},
      {"after the first answer", 3, 1, true},
      {"before the save", 4, 2, true},
      {"never", 0, 2, false},
  };
  TempFolder folder;
  const std::string path = folder.File("sites.log");
  const std::string original = Site("A1", {"CellA=" + std::string(kPos1)}) +
                               Site("B2", {"CellA=" + std::string(kPos1)}) +
                               Site("C3", {"CellA=" + std::string(kPos1)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, because all cases share one path and a run that is not stopped
    // changes the file.
    WriteBytes(path, original);
    int asked = 0;
    int stop_calls = 0;
    std::vector<DuplicateCheckStep> steps;
    DuplicateCheckCallbacks callbacks;
    callbacks.decide = [&](const DuplicateConflict&) {
      ++asked;
      return Choice::kKeepFirstDeleteSecond;
    };
    callbacks.step = [&](DuplicateCheckStep s) { steps.push_back(s); };
    // Counts from 1, so a stop_at_call of 0 is never met. True is returned for one call only; the
    // run has to end at the first true and not ask again.
    callbacks.stop_requested = [&] { return ++stop_calls == c.stop_at_call; };
    DuplicateCheckResult result = RunDuplicateCheck(path, callbacks);
    // A stop is not an error: the status stays ok, and the stopped flag alone tells it from a
    // finished run.
    EXPECT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(result.stopped, c.stopped);
    EXPECT_EQ(result.saved, !c.stopped);
    // Unstopped, the two answers delete B2 and then C3, so the file must differ from the original;
    // stopped, it must be equal to it.
    EXPECT_EQ(ReadBytes(path) == original, c.stopped);
    // The last stop is asked for before the saving step is reported, so even a stop at call 4
    // leaves searching as the last step.
    EXPECT_EQ(steps.back(), c.stopped ? DuplicateCheckStep::kSearching : DuplicateCheckStep::kReady);
  }
}

TEST(DuplicateCheckTest, UnreadableFileIsNeitherSearchedNorSaved) {
  // Failures that root meets too: a folder where the list should be, and a
  // regular file whose read fails (this process's memory file, unreadable
  // at offset 0).
  TempFolder folder;
  const std::string a_folder = folder.File("trace_dozo221.log");
  std::filesystem::create_directory(a_folder);
  for (const std::string& path : {a_folder, std::string("/proc/self/mem")}) {
    SCOPED_TRACE(path);
    RecordedRun run = RunWithAnswers(path, {Choice::kKeepFirstDeleteSecond});
    EXPECT_FALSE(run.result.status.ok());
    EXPECT_NE(run.result.status.message().find(path), std::string::npos)
        << run.result.status.message();
    EXPECT_TRUE(run.asked.empty());
    EXPECT_FALSE(run.result.saved);
  }
  EXPECT_TRUE(std::filesystem::is_directory(a_folder));
  // Nothing may be left inside the folder either, such as a file written on the way to a save.
  EXPECT_TRUE(std::filesystem::is_empty(a_folder));
}

TEST(DuplicateCheckTest, ListingChangesNothing) {
  TempFolder folder;
  const std::string path = folder.File("trace_dozo221.log");
  // B stands first in the file, yet the conflict is expected as A and B, because its order comes
  // from the sorted keys.
  const std::string original = "; comment\r\n" + Site("B", {"CellA=" + std::string(kPos1)}) +
                               Site("A", {"CellA=" + std::string(kPos1)});
  WriteBytes(path, original);
  common::StatusOr<std::vector<DuplicateConflict>> conflicts = ListDuplicateConflicts(path);
  // Has to hold before the value is read on the next line.
  ASSERT_TRUE(conflicts.ok());
  EXPECT_EQ(*conflicts, (std::vector<DuplicateConflict>{{"A", "B"}}));
  EXPECT_EQ(ReadBytes(path), original);

  EXPECT_EQ(ListDuplicateConflicts(folder.File("missing.log")).status().kind(),
            common::Status::Kind::kNotFound);
  EXPECT_FALSE(std::filesystem::exists(folder.File("missing.log")));
}

}  // namespace
}  // namespace daviderez
