#pragma once
// The duplicate-coordinate check of a cell-site list: finds cells that carry
// exactly the same position text, asks what to do about each pair of sites,
// acts on the list and saves it back.
//
// A cell key is one cell's value followed directly by its site id:
//   35700005940000HAM0112301     characters 1-14 are compared as the
//                                position, 15 to the end are the site id
// Keys of all sites ("CellA", "CellB", "CellC" in this order, empty values
// left out) are sorted by byte order; each key whose position equals the
// previous key's is a conflict between the previous site P and this site Q,
// also when P and Q are the same site. The conflicts met depend only on the
// file as loaded, never on the choices made on the way.
//
// A conflict of a site with itself (two of its cells at one position, or a
// site that stands twice in the list) is reported, but no choice is asked
// for it and nothing acts on it: each of the four options would erase the
// site.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/ini_document.h"
#include "common/core/status.h"

namespace daviderez {

// What a conflict is about.
enum class ConflictKind {
  kTwoSites,        // P and Q are different sites: the four options apply
  kCellsOfOneSite,  // two cells of one site share a position
  kSiteStandsTwice  // the site stands more than once in the list (names
                    // equal apart from letter case count as one site)
};

// Two sites whose cells share one position, in the order the check meets
// them: `first` (P) is the site of the earlier key, `second` (Q) the later.
struct DuplicateConflict {
  std::string first;
  std::string second;
  ConflictKind kind = ConflictKind::kTwoSites;
  // Where the check meets it: the index of Q's key among the sorted keys.
  size_t key_index = 0;
  // Equal when the sites and the kind are; where it was met does not count.
  bool operator==(const DuplicateConflict& other) const {
    return first == other.first && second == other.second && kind == other.kind;
  }
};

// True when the user is asked what to do: only for two different sites.
inline bool OffersChoices(const DuplicateConflict& conflict) {
  return conflict.kind == ConflictKind::kTwoSites;
}

// What to do about one conflict; the numbers are those of the four options.
enum class DuplicateChoice : int {
  kNoChoice = 0,
  kKeepFirstDeleteSecond = 1,  // "keep P, delete Q": erase Q
  kKeepSecondDeleteFirst = 2,  // "keep Q, delete P": erase P
  kMoveFirstIntoSecond = 3,    // "move data from P => Q": fill Q's empty cells from P, erase P
  kMoveSecondIntoFirst = 4,    // "move data from Q => P": fill P's empty cells from Q, erase Q
};

// The four options in the order they are offered.
inline constexpr DuplicateChoice kDuplicateChoices[4] = {
    DuplicateChoice::kKeepFirstDeleteSecond, DuplicateChoice::kKeepSecondDeleteFirst,
    DuplicateChoice::kMoveFirstIntoSecond, DuplicateChoice::kMoveSecondIntoFirst};

// The steps of a run, in order; each shows as a status text.
enum class DuplicateCheckStep { kReadingAndSorting, kSearching, kSaving, kReady };

// "reading & sorting data", "searching for doubled coordinates",
// "saving data", "ready.".
std::string_view DuplicateCheckStepText(DuplicateCheckStep step);

// The question's texts. For two sites the message holds one carriage return
// where its line breaks: "same coords found for different cells.\rcells are
// P and Q"; for one site it says what was found: "site P: two cells share
// one position" or "site P stands twice in the list".
std::string DuplicateConflictMessage(const DuplicateConflict& conflict);
// The caption of option 1 to 4: "keep P, delete Q", "keep Q, delete P",
// "move data from P => Q", "move data from Q => P"; empty for no choice and
// for a conflict that offers no choices.
std::string DuplicateChoiceCaption(const DuplicateConflict& conflict, DuplicateChoice choice);

// The cell keys of every section in document order, repeated section names
// included (a lookup finds the later section of a repeated name, so its
// cells come twice). Linear in the number of cells.
std::vector<std::string> LoadCellKeys(const common::IniDocument& document);

// Sorts cell keys by byte order of the whole key.
void SortCellKeys(std::vector<std::string>& keys);

// Splits a key into its position (first 14 characters, fewer when the key
// is shorter) and its site id (the rest). A value that is not 14 characters
// long therefore shifts the split; nothing is rejected.
std::string_view CellKeyPosition(std::string_view key);
std::string_view CellKeySiteId(std::string_view key);

// The conflicts of `document`'s sorted keys, in the order the check meets
// them, each with its kind and its key. The one list both the interactive
// check and the listing walk.
std::vector<DuplicateConflict> FindDuplicateConflicts(const common::IniDocument& document,
                                                      const std::vector<std::string>& sorted_keys);

// Acts on the document as the choice says and returns whether that changed
// it; kNoChoice changes nothing, nor does deleting a site erased before, nor
// any choice on a conflict that offers none.
// Writing into an erased section creates it anew at the end of the document.
bool ApplyDuplicateChoice(common::IniDocument& document, const DuplicateConflict& conflict,
                          DuplicateChoice choice);

// How a run talks to the one who runs it. Only `decide` is required.
struct DuplicateCheckCallbacks {
  // Asked once per conflict, in order; the answer is applied before the
  // search goes on.
  std::function<DuplicateChoice(const DuplicateConflict&)> decide;
  // Told as each step begins.
  std::function<void(DuplicateCheckStep)> step;
  // Progress over the sorted keys: the maximum (number of keys minus 1, so
  // -1 for none) once before the search, then the position of each key
  // examined. Position 0 is also reported once after loading.
  std::function<void(int maximum)> range;
  std::function<void(int position)> position;
  // Asked before each key of the search and once more before the save;
  // true ends the run with nothing saved (`stopped`), whatever was chosen.
  // It may be called from the run's thread while another thread sets what
  // it reads.
  std::function<bool()> stop_requested;
};

struct DuplicateCheckResult {
  common::Status status;  // a load or save error naming the file
  int conflicts = 0;      // conflicts met
  bool saved = false;     // a choice changed the list and it was saved
  bool stopped = false;   // stop_requested ended the run: the list is as it was
};

// The closing line of a run that ended in order: "5 conflicts found; PATH
// unchanged." or "1 conflict found; PATH saved.".
std::string DuplicateCheckSummary(const DuplicateCheckResult& result, std::string_view path);

// A whole run on the cell-site list at `path`: load, build and sort the
// keys, ask about each conflict (`decide` is also told of a conflict that
// offers no choices; its answer is then ignored), and save back to `path` when a choice
// changed the list; otherwise the file stays as it is (a missing one is not
// created) and the kSaving step is left out. When the file cannot be read
// the run stops before asking anything and saves nothing. The save replaces
// the file only once the new content is complete, so a failed save leaves
// the list as it was; the step then stays at kSaving. A list that is not
// there, or is no INI text, is an error: nothing is asked or written. A
// stop asked for ends the search at the next key, or skips the save, and
// the step stays where it was.
// Cost: O(n log n) in the number of cells, plus the load and save.
DuplicateCheckResult RunDuplicateCheck(const std::string& path,
                                       const DuplicateCheckCallbacks& callbacks);

// The conflicts of the list at `path` without asking or saving anything:
// those RunDuplicateCheck asks about, in its order. A missing file, or one
// that is no INI text, is an error (LoadCellSiteList).
common::StatusOr<std::vector<DuplicateConflict>> ListDuplicateConflicts(const std::string& path);

}  // namespace daviderez
