/*
 * Collects overlay symbols in memory for several files and writes a file only when it is
 * recounted. OpenForAppend and SwitchFile choose the current document and the next symbol number.
 * The Write methods build their lines in the shared buffer symbol_lines_ and pass them to
 * WriteSymbol, which settles the number and appends a section. SymbolRecount takes a document out
 * of the set, puts a new count at its end and saves it. Writing needs a current document, so
 * opening or switching comes first.
 */
#include "daviderez/core/site_overlay_set.h"

#include <algorithm>

#include "common/core/ini_file.h"
#include "common/core/text_case.h"
#include "daviderez/core/overlay_format.h"

namespace daviderez {
namespace {

using common::Status;

// Letters other than 'a' and 'b' get colour 2, so 'c' is served by the default.
int CellColour(char cell_letter) {
  switch (cell_letter) {
    case 'a': return 3;
    case 'b': return 4;
    default: return 2;
  }
}

}  // namespace

Status SiteOverlaySet::OpenForAppend(const std::string& path) {
  common::StatusOr<common::IniDocument> loaded = common::LoadIniText(path);
  if (!loaded.ok()) return loaded.status();
  auto document = std::make_unique<common::IniDocument>(std::move(*loaded));
  // Read before the document is moved into Hold; a missing count gives 0.
  const int symbols = document->ReadInteger(kOverlaySection, kSymbolsKey, 0);
  Hold(path, std::move(document));
  if (symbols > 0) EraseOverlaySection();
  // Widened before adding, since 2147483647 + 1 does not fit a 32-bit int.
  symbol_number_ = static_cast<int64_t>(symbols) + 1;
  return Status::Ok();
}

Status SiteOverlaySet::SwitchFile(const std::string& path) {
  auto held = index_.find(path);
  if (held != index_.end()) {
    current_ = &documents_[held->second];
  } else {
    common::StatusOr<common::IniDocument> loaded = common::LoadIniText(path);
    if (!loaded.ok()) return loaded.status();
    Hold(path, std::make_unique<common::IniDocument>(std::move(*loaded)));
  }
  EraseOverlaySection();
  // Counted after the erase: a file with one symbol and an overlay section has one section left,
  // so the next symbol is 2.
  symbol_number_ = static_cast<int64_t>(current_->document->section_count()) + 1;
  return Status::Ok();
}

void SiteOverlaySet::EraseOverlaySection() {
  // Counted, so that switching back to a document that has none left
  // costs no lookup.
  if (current_->overlay_sections == 0) return;
  current_->document->EraseSection(kOverlaySection);
  --current_->overlay_sections;
}

void SiteOverlaySet::Hold(const std::string& path, std::unique_ptr<common::IniDocument> document) {
  HeldDocument held{path, std::move(document)};
  for (const std::string& name : held.document->SectionNames()) {
    // A section whose name yields no symbol number counts as 0 and leaves the highest as it is.
    held.highest_symbol = std::max(held.highest_symbol, SymbolNumberOf(name).value_or(0));
    if (common::EqualsIgnoringCase(name, kOverlaySection)) ++held.overlay_sections;
  }
  // The size before the push is the index the new entry gets.
  index_.emplace(path, documents_.size());
  // A deque leaves its elements in place on push_back, so pointers to earlier entries stay valid.
  documents_.push_back(std::move(held));
  current_ = &documents_.back();
}

std::vector<std::string> SiteOverlaySet::HeldPaths() const {
  std::vector<std::string> paths;
  // A recounted entry stays behind with a null document, which keeps the positions in index_
  // right.
  for (const HeldDocument& held : documents_)
    if (held.document) paths.push_back(held.path);
  return paths;
}

void SiteOverlaySet::WriteSymbol(std::string_view lines) {
  common::IniDocument& document = *current_->document;
  std::string name = SymbolSectionName(symbol_number_);
  // With symbols 1, 2 and 7 and a count of 1, number 2 is taken, so writing goes on at 8. A number
  // above the highest is free without a lookup.
  if (symbol_number_ <= current_->highest_symbol && document.HasSection(name)) {
    // The file's count was lower than the symbols it holds: number on after
    // the highest of them rather than write into an old symbol.
    symbol_number_ = current_->highest_symbol + 1;
    name = SymbolSectionName(symbol_number_);
  }
  current_->highest_symbol = std::max(current_->highest_symbol, symbol_number_);
  ++symbol_number_;
  document.AppendSection(name, lines);
}

void SiteOverlaySet::WriteCellMarker(char cell_letter, const Wgs84Position& position) {
  symbol_lines_.clear();
  AppendCellMarkerLines(symbol_lines_, CellColour(cell_letter), position);
  WriteSymbol(symbol_lines_);
}

void SiteOverlaySet::WriteSiteSymbols(std::string_view label_text, std::string_view colour_code,
                                      const Wgs84Position& position) {
  symbol_lines_.clear();
  AppendSiteMarkerLines(symbol_lines_, colour_code, position);
  WriteSymbol(symbol_lines_);
  // The label is built in the same buffer, so the marker's lines must go first.
  symbol_lines_.clear();
  AppendSiteLabelLines(symbol_lines_, colour_code, label_text, position);
  WriteSymbol(symbol_lines_);
}

common::StatusOr<std::string> SiteOverlaySet::SymbolRecount(const std::string& path) {
  std::unique_ptr<common::IniDocument> document;
  auto held = index_.find(path);
  if (held != index_.end()) {
    // Released whatever happens: a recount over many files holds one at a time.
    document = std::move(documents_[held->second].document);
    if (current_ == &documents_[held->second]) current_ = nullptr;
  }
  if (!document) {
    document = std::make_unique<common::IniDocument>();
    Status s = document->Load(path);
    if (!s.ok()) return s;
    if (!document->not_ini_reason().empty())
      return "Left unchanged " + path + ": not an INI text file (" + document->not_ini_reason() +
             ")";
  }
  // Every "Overlay" section goes, so that the count is of the other sections
  // and the new one stands at the end even in a file that held two.
  while (document->HasSection(kOverlaySection)) document->EraseSection(kOverlaySection);
  symbol_lines_.clear();
  // The count is taken before the append, so the new section does not count itself.
  AppendOverlayLines(symbol_lines_, static_cast<int64_t>(document->section_count()));
  document->AppendSection(kOverlaySection, symbol_lines_);
  if (Status saved = document->Save(); !saved.ok()) return saved;
  return std::string();
}

}  // namespace daviderez
