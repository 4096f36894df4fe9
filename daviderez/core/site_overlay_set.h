#pragma once
// The overlay files of one cell-site run, held in memory until the run's end.
//
// The run opens its target for append (and, per region, switches between
// region files), writes site and cell symbols into the current file's
// document, and finally recounts every file. The documents stay in memory
// for the whole run and reach the disk only through SymbolRecount, each file
// written once and replaced whole, so that a run that fails or is killed
// leaves every file either as it was or complete. Symbol layouts are in
// overlay_format.h.
//
// Errors are file errors naming the file; on failure the files on disk stay
// as they were. Made for one run and dropped after it: nothing it holds is
// written when it goes. Not thread-safe; not copyable.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/core/ini_document.h"
#include "common/core/status.h"
#include "daviderez/core/gauss_krueger.h"

namespace daviderez {

class SiteOverlaySet {
 public:
  SiteOverlaySet() = default;
  SiteOverlaySet(const SiteOverlaySet&) = delete;
  SiteOverlaySet& operator=(const SiteOverlaySet&) = delete;

  // Loads `path` (none there: empty) as the current document; S is its
  // "Overlay"/"Symbols" count or 0. With S > 0 "Overlay" is erased; the next
  // symbol number is S + 1. A file that is no INI text is refused with an
  // error naming it, here and in SwitchFile.
  // REQUIRES: called first, once.
  common::Status OpenForAppend(const std::string& path);

  // Makes the document of `path` the current one: the one held already, or
  // the file loaded (none there: empty). Erases its "Overlay" section and
  // numbers on from its section count. Nothing is written.
  common::Status SwitchFile(const std::string& path);

  // A small marker in the fixed colour of cell 'a', 'b' or 'c'.
  // REQUIRES: a current document (OpenForAppend or SwitchFile succeeded).
  void WriteCellMarker(char cell_letter, const Wgs84Position& position);
  // A site marker and its label, both in `colour_code` (decimal text).
  void WriteSiteSymbols(std::string_view label_text, std::string_view colour_code,
                        const Wgs84Position& position);

  // Erases every "Overlay" section of `path`'s document and writes one at
  // the end with "Symbols" set to the number of the other sections, then
  // replaces the file with it. The document is the one held for `path`,
  // which is then released, or else the file loaded. A file that is no INI
  // text (an overlay in a binary form, a note) is left as it is, and the
  // result is a warning that names the file and why; otherwise it is empty.
  common::StatusOr<std::string> SymbolRecount(const std::string& path);

  // The paths of the documents held, in the order they were first opened.
  std::vector<std::string> HeldPaths() const;

  // The number of the next symbol of the current document.
  int64_t symbol_number() const { return symbol_number_; }

 private:
  struct HeldDocument {
    std::string path;
    std::unique_ptr<common::IniDocument> document;
    // The highest N of a section "Symbol N" in it: a symbol numbered above
    // needs no check for a section of its name.
    int64_t highest_symbol = 0;
    int overlay_sections = 0;  // sections "Overlay" in it
  };

  // Holds `document`, loaded from `path`, and makes it the current one.
  void Hold(const std::string& path, std::unique_ptr<common::IniDocument> document);
  // Erases the current document's "Overlay" section, if it has one.
  void EraseOverlaySection();
  // Writes the next symbol section with `lines` (key=value, each ended by CR LF).
  void WriteSymbol(std::string_view lines);

  std::deque<HeldDocument> documents_;  // in the order first opened
  std::unordered_map<std::string, size_t> index_;  // path as given -> documents_
  HeldDocument* current_ = nullptr;
  std::string symbol_lines_;  // the symbol being built
  int64_t symbol_number_ = 0;  // 64 bits: a file may claim 2^31 - 1 symbols
};

}  // namespace daviderez
