#pragma once
// The converter's one overlay writer: holds the overlay documents of a
// cell-site run, or the numbered file of a track run, and the number of the
// next symbol.
//
// The cell-site run opens its target for append (and, per region, switches
// between region files), writes site and cell symbols, and recounts. The
// documents it opens stay in memory for the whole run and reach the disk
// only through SymbolRecount, each file written once and replaced whole, so
// that a run that fails or is killed leaves every file either as it was or
// complete. The track run writes numbered files from empty; those are
// streamed to a temporary file as they are written, so a run never holds a
// whole track file in memory. Both runs use one writer, one run at a time.
// Symbol layouts are in overlay_format.h.
//
// Errors are file errors naming the file; on failure the files on disk stay
// as they were. Not thread-safe; not copyable.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/core/atomic_file.h"
#include "common/core/ini_document.h"
#include "common/core/status.h"
#include "daviderez/core/gauss_krueger.h"

namespace daviderez {

class OverlayWriter {
 public:
  OverlayWriter();
  ~OverlayWriter();
  OverlayWriter(const OverlayWriter&) = delete;
  OverlayWriter& operator=(const OverlayWriter&) = delete;

  // Drops whatever is held, then loads `path` (none there: empty) into a
  // new document; S is its "Overlay"/"Symbols" count or 0. With S > 0
  // "Overlay" is erased; the next symbol number is S + 1. A file that is no
  // INI text is refused with an error naming it, here and in SwitchFile.
  common::Status OpenForAppend(const std::string& path);

  // Makes the document of `path` the current one: the one held already, or
  // the file loaded (none there: empty). Erases its "Overlay" section and
  // numbers on from its section count. Nothing is written.
  common::Status SwitchFile(const std::string& path);

  // A small marker in the fixed colour of cell 'a', 'b' or 'c'.
  void WriteCellMarker(char cell_letter, const Wgs84Position& position);
  // A site marker and its label, both in `colour_code` (decimal text).
  void WriteSiteSymbols(std::string_view label_text, std::string_view colour_code,
                        const Wgs84Position& position);

  // Erases every "Overlay" section of `path`'s document and writes one at
  // the end with "Symbols" set to the number of the other sections, then
  // replaces the file with it. The document is the one held for `path`,
  // which is then released, or else the file loaded. A file that is no INI
  // text (an overlay in a binary form, a note) is left as it is: the result
  // is Ok and `warning` names the file and why; otherwise `warning` is
  // emptied.
  common::Status SymbolRecount(const std::string& path, std::string& warning);

  // The paths of the documents held, in the order they were first opened.
  std::vector<std::string> HeldPaths() const;

  // Finishes the current numbered file, if any, then starts the file
  // prefix + file_number ("%.2d") + ".ovl" from empty; an existing file of
  // that name is replaced when this one is finished.
  common::Status StartNumberedFile(const std::string& prefix, int file_number);
  // A dot; the coordinate texts are written as given, their first ","
  // turned into ".".
  common::Status WriteMeasurementDot(int colour_code, int size, std::string_view longitude_text,
                                     std::string_view latitude_text);
  // A text beside a dot at the given position.
  common::Status WriteMeasurementLabel(std::string_view label_text, int colour_code,
                                       long double longitude, long double latitude);
  // Writes "Overlay"/"Symbols" = symbol number - 1 and puts the numbered
  // file in place. Does nothing when no numbered file is open.
  common::Status FinishNumberedFile();

  // Drops every document and any unfinished numbered file unsaved; files on
  // disk stay as they are. The writer then holds nothing.
  void Release();

  bool HasDocument() const { return !documents_.empty() || stream_.is_open(); }
  // The number of the next symbol; meaningful while a document is held.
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
  common::AtomicFileWriter stream_;
  std::string symbol_text_;  // the symbol being built
  int64_t symbol_number_ = 0;  // 64 bits: a file may claim 2^31 - 1 symbols
};

// The numbered file `file_number` of `prefix`: prefix + "%.2d" + ".ovl".
std::string NumberedFilePath(const std::string& prefix, int file_number);

// The name of symbol section `number`: "Symbol 12".
std::string SymbolSectionName(int64_t number);

}  // namespace daviderez
