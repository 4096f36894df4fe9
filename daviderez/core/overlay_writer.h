#pragma once
// The converter's one overlay writer: holds at most one overlay document,
// bound to the file being written, and the number of the next symbol.
//
// The cell-site run opens a document for append (or switches between region
// files), writes site and cell symbols, saves, and recounts. The track run
// writes numbered files from empty; those are streamed to disk as they are
// written, so a run never holds a whole track file in memory. Both runs use
// one writer, one run at a time. Symbol layouts are in overlay_format.h.
//
// Errors are file errors naming the file; on failure the files on disk stay
// as they were (see IniDocument::Save). Not thread-safe; not copyable.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

  // A file that is no INI text is refused with an error naming it, here and
  // in SwitchFile.
  // Loads `path` (none there: empty) into a new document; S is its
  // "Overlay"/"Symbols" count or 0. With S > 0 "Overlay" is erased; the next
  // symbol number is S + 1.
  common::Status OpenForAppend(const std::string& path);

  // Saves the current document, then loads `path` into the document (or
  // starts empty), erases its "Overlay" section, and numbers on from its
  // section count. Documents switched away from are kept in memory while
  // their files stay unchanged, so switching back costs no reload.
  common::Status SwitchFile(const std::string& path);

  // A small marker in the fixed colour of cell 'a', 'b' or 'c'.
  void WriteCellMarker(char cell_letter, const Wgs84Position& position);
  // A site marker and its label, both in `colour_code` (decimal text).
  void WriteSiteSymbols(std::string_view label_text, std::string_view colour_code,
                        const Wgs84Position& position);

  // Saves the current document to its file.
  common::Status Save();

  // Loads `path`, erases its "Overlay" section (every one, should there be
  // several), and writes it back at the end with "Symbols" set to the number
  // of the other sections. A file that is no INI text (an overlay in a
  // binary form, a note) is left as it is: the result is Ok and `warning`
  // names the file and why; otherwise `warning` is emptied.
  common::Status SymbolRecount(const std::string& path, std::string& warning);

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

  bool HasDocument() const { return document_ != nullptr || stream_.is_open(); }
  // The number of the next symbol; meaningful while a document is held.
  int64_t symbol_number() const { return symbol_number_; }
  // The path of the file being written, empty when none.
  const std::string& path() const { return path_; }

 private:
  // Writes the next symbol section with `lines` (key=value, each ended by CR LF).
  void WriteSymbol(std::string_view lines);
  std::unique_ptr<common::IniDocument> TakeParked(const std::string& path);

  std::unique_ptr<common::IniDocument> document_;
  // Saved documents of earlier region files, by path as given. A document
  // is used again only while its file is unchanged on disk.
  std::map<std::string, std::unique_ptr<common::IniDocument>> parked_;
  common::AtomicFileWriter stream_;
  std::string symbol_text_;  // the symbol being built
  std::string path_;
  int64_t symbol_number_ = 0;  // 64 bits: a file may claim 2^31 - 1 symbols
};

// The name of symbol section `number`: "Symbol 12".
std::string SymbolSectionName(int64_t number);

}  // namespace daviderez
