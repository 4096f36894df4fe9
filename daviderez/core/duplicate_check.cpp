#include "daviderez/core/duplicate_check.h"

#include <algorithm>
#include <unordered_map>

#include "common/core/plural.h"
#include "common/core/text_case.h"
#include "daviderez/core/cell_site_list.h"

namespace daviderez {
namespace {

using common::StatusOr;

constexpr size_t kPositionLength = 14;

// Moves `from`'s cells into the empty cells of `into`, then erases `from`;
// true when that changed the document. A cell counts as empty when its key
// is missing or holds nothing; one that `from` has nothing for either is
// left as it is, so a merge never writes an empty key.
bool MoveCells(common::IniDocument& document, const std::string& from, const std::string& into) {
  bool changed = false;
  for (std::string_view key : kCellKeys) {
    if (!document.ReadString(into, key, "").empty()) continue;
    const std::string cell = document.ReadString(from, key, "");
    if (cell.empty()) continue;
    document.WriteString(into, key, cell);
    changed = true;
  }
  return document.EraseSection(from) || changed;
}

void Tell(const std::function<void(int)>& callback, int value) {
  if (callback) callback(value);
}

void TellStep(const DuplicateCheckCallbacks& callbacks, DuplicateCheckStep step) {
  if (callbacks.step) callbacks.step(step);
}

bool StopAsked(const DuplicateCheckCallbacks& callbacks, DuplicateCheckResult& result) {
  result.stopped = callbacks.stop_requested && callbacks.stop_requested();
  return result.stopped;
}

// Tells a conflict of two sites from one of a site with itself. Built once
// per run: how often each site id, letter case aside, stands in the list.
class ConflictClassifier {
 public:
  explicit ConflictClassifier(const common::IniDocument& document) {
    for (const std::string& name : document.SectionNames()) ++sections_[common::FoldedText(name)];
  }

  DuplicateConflict Conflict(std::string_view first, std::string_view second) const {
    DuplicateConflict conflict{std::string(first), std::string(second)};
    if (common::EqualsIgnoringCase(first, second)) {
      auto found = sections_.find(common::FoldedText(first));
      conflict.kind = found != sections_.end() && found->second > 1
                          ? ConflictKind::kSiteStandsTwice
                          : ConflictKind::kCellsOfOneSite;
    }
    return conflict;
  }

 private:
  std::unordered_map<std::string, int> sections_;
};

// A list as loaded, and the conflicts of its sorted cell keys.
struct CheckedList {
  common::IniDocument document;
  size_t key_count = 0;
  std::vector<DuplicateConflict> conflicts;
};

StatusOr<CheckedList> LoadCheckedList(const std::string& path) {
  StatusOr<common::IniDocument> document = LoadCellSiteList(path);
  if (!document.ok()) return document.status();
  std::vector<std::string> keys = LoadCellKeys(*document);
  SortCellKeys(keys);
  CheckedList list;
  list.key_count = keys.size();
  list.conflicts = FindDuplicateConflicts(*document, keys);
  list.document = std::move(*document);
  return list;
}

// Asks about each conflict of the list and acts on the document; true when
// a choice changed it. Progress goes over every key, a stop is asked for
// before each; the conflicts met are counted into `result`.
bool ResolveConflicts(CheckedList& list, const DuplicateCheckCallbacks& callbacks,
                      DuplicateCheckResult& result) {
  bool changed = false;
  auto conflict = list.conflicts.cbegin();
  for (size_t i = 0; i < list.key_count; ++i) {
    if (StopAsked(callbacks, result)) return changed;
    Tell(callbacks.position, static_cast<int>(i));
    // The conflicts were found in the list as loaded: a choice that erased
    // a site changes neither which pairs come next nor their order.
    for (; conflict != list.conflicts.cend() && conflict->key_index == i; ++conflict) {
      ++result.conflicts;
      if (ApplyDuplicateChoice(list.document, *conflict, callbacks.decide(*conflict)))
        changed = true;
    }
  }
  return changed;
}

}  // namespace

std::string DuplicateCheckSummary(const DuplicateCheckResult& result, std::string_view path) {
  return common::CountOf(result.conflicts, "conflict", "conflicts") +
         " found; " + std::string(path) + (result.saved ? " saved." : " unchanged.");
}

std::string_view DuplicateCheckStepText(DuplicateCheckStep step) {
  switch (step) {
    case DuplicateCheckStep::kReadingAndSorting:
      return "reading & sorting data";
    case DuplicateCheckStep::kSearching:
      return "searching for doubled coordinates";
    case DuplicateCheckStep::kSaving:
      return "saving data";
    case DuplicateCheckStep::kReady:
      return "ready.";
  }
  return "";
}

std::string DuplicateConflictMessage(const DuplicateConflict& conflict) {
  switch (conflict.kind) {
    case ConflictKind::kCellsOfOneSite:
      return "site " + conflict.first + ": two cells share one position";
    case ConflictKind::kSiteStandsTwice:
      return "site " + conflict.first + " stands twice in the list";
    case ConflictKind::kTwoSites:
      break;
  }
  return "same coords found for different cells.\rcells are " + conflict.first + " and " +
         conflict.second;
}

std::string DuplicateChoiceCaption(const DuplicateConflict& conflict, DuplicateChoice choice) {
  if (!OffersChoices(conflict)) return "";
  const std::string& p = conflict.first;
  const std::string& q = conflict.second;
  switch (choice) {
    case DuplicateChoice::kKeepFirstDeleteSecond:
      return "keep " + p + ", delete " + q;
    case DuplicateChoice::kKeepSecondDeleteFirst:
      return "keep " + q + ", delete " + p;
    case DuplicateChoice::kMoveFirstIntoSecond:
      return "move data from " + p + " => " + q;
    case DuplicateChoice::kMoveSecondIntoFirst:
      return "move data from " + q + " => " + p;
    case DuplicateChoice::kNoChoice:
      break;
  }
  return "";
}

std::vector<std::string> LoadCellKeys(const common::IniDocument& document) {
  std::vector<std::string> keys;
  std::vector<std::string> sections = document.SectionNames();
  keys.reserve(sections.size() * 3);
  for (const std::string& section : sections) {
    for (std::string_view key : kCellKeys) {
      std::string value = document.ReadString(section, key, "");
      if (value.empty()) continue;
      value += section;
      keys.push_back(std::move(value));
    }
  }
  return keys;
}

void SortCellKeys(std::vector<std::string>& keys) {
  // std::string compares its characters as unsigned bytes.
  std::sort(keys.begin(), keys.end());
}

std::string_view CellKeyPosition(std::string_view key) { return key.substr(0, kPositionLength); }

std::string_view CellKeySiteId(std::string_view key) {
  return key.size() > kPositionLength ? key.substr(kPositionLength) : std::string_view();
}

std::vector<DuplicateConflict> FindDuplicateConflicts(const common::IniDocument& document,
                                                      const std::vector<std::string>& sorted_keys) {
  const ConflictClassifier classifier(document);
  std::vector<DuplicateConflict> conflicts;
  // Every key is at least one character long, so the empty start never matches.
  std::string_view previous_position;
  std::string_view previous_site;
  for (size_t i = 0; i < sorted_keys.size(); ++i) {
    std::string_view position = CellKeyPosition(sorted_keys[i]);
    std::string_view site = CellKeySiteId(sorted_keys[i]);
    if (position == previous_position) {
      conflicts.push_back(classifier.Conflict(previous_site, site));
      conflicts.back().key_index = i;
    }
    previous_position = position;
    previous_site = site;
  }
  return conflicts;
}

bool ApplyDuplicateChoice(common::IniDocument& document, const DuplicateConflict& conflict,
                          DuplicateChoice choice) {
  // Every option would erase the one site a self-conflict names.
  if (!OffersChoices(conflict)) return false;
  switch (choice) {
    case DuplicateChoice::kKeepFirstDeleteSecond:
      return document.EraseSection(conflict.second);
    case DuplicateChoice::kKeepSecondDeleteFirst:
      return document.EraseSection(conflict.first);
    case DuplicateChoice::kMoveFirstIntoSecond:
      return MoveCells(document, conflict.first, conflict.second);
    case DuplicateChoice::kMoveSecondIntoFirst:
      return MoveCells(document, conflict.second, conflict.first);
    case DuplicateChoice::kNoChoice:
      break;
  }
  return false;
}

DuplicateCheckResult RunDuplicateCheck(const std::string& path,
                                       const DuplicateCheckCallbacks& callbacks) {
  DuplicateCheckResult result;
  TellStep(callbacks, DuplicateCheckStep::kReadingAndSorting);
  StatusOr<CheckedList> list = LoadCheckedList(path);
  // A file that cannot be read must not be overwritten with what little
  // was read of it, nor a file that is no list at all.
  if (!list.ok()) {
    result.status = list.status();
    return result;
  }
  Tell(callbacks.position, 0);

  Tell(callbacks.range, static_cast<int>(list->key_count) - 1);
  TellStep(callbacks, DuplicateCheckStep::kSearching);
  const bool changed = ResolveConflicts(*list, callbacks, result);
  // The choices so far live in the document alone: dropping it saves nothing.
  if (result.stopped || StopAsked(callbacks, result)) return result;

  // A list no choice has changed stays as it is, comments and line ends
  // included.
  if (changed) {
    TellStep(callbacks, DuplicateCheckStep::kSaving);
    result.status = list->document.Save();
    if (!result.status.ok()) return result;
    result.saved = true;
  }
  TellStep(callbacks, DuplicateCheckStep::kReady);
  return result;
}

StatusOr<std::vector<DuplicateConflict>> ListDuplicateConflicts(const std::string& path) {
  StatusOr<CheckedList> list = LoadCheckedList(path);
  if (!list.ok()) return list.status();
  return std::move(list->conflicts);
}

}  // namespace daviderez
