#pragma once
// An INI-structured 8-bit text file held in memory, bound to one file path.
//
// What lookups see of a file:
//   ; comment            not seen, nor are blank lines and text before [the first]
//   [Symbol 1]           starts a section; a repeated name starts another one
//   Typ = 6              key "Typ", value "6" (both trimmed)
//   free text            a line without key
// Lines may end in CR LF, LF or CR; characters of code 0 to 32 are trimmed
// from both ends of every line, and a UTF-8 byte-order mark before the first
// line is read past (line_reader.h). Section and key lookups ignore letter
// case (cp1252) and find the last occurrence of a repeated name.
//
// A save writes back every byte that no change touched: the byte-order mark
// and the text before the first section, comments, blank lines, "Key = value"
// spellings and line ends. A change touches only this:
//   - a written key that exists: its line becomes "key=value", keeping its
//     line end;
//   - a new key: "key=value" after the last line of its section that is
//     neither blank nor a comment;
//   - a new section: "[name]", its lines and one empty line at the end;
//   - an erased section: its header and its lines go, blank lines included;
//     its comment lines stay where they stood (notes are the user's).
// New lines end as the file's first line does (CR LF for a new file). So a
// file that a save wrote loads and saves again byte for byte; an empty
// document saves as an empty file. A save replaces the file whole
// (atomic_file.h), so it never leaves a half-written one.
//
// Cost: loading and saving are linear in the file size. Section lookups
// take constant time on average (a hash index of the names, kept up to date
// by every change); key lookups are linear in the section's text. Memory is
// about the file size plus some 100 bytes per section; an erased section
// keeps 40 of them and its comments until the next load. At most 2^32 - 2
// sections. Const functions may run on several threads at once; a change
// needs the document to itself.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/byte_source.h"
#include "common/core/hash_slots.h"
#include "common/core/status.h"

namespace common {

class IniDocument {
 public:
  // An empty document bound to `path` (which may be empty). Nothing is read.
  explicit IniDocument(std::string path = {});
  ~IniDocument();
  IniDocument(IniDocument&&) noexcept;
  IniDocument& operator=(IniDocument&&) noexcept;
  IniDocument(const IniDocument&) = delete;
  IniDocument& operator=(const IniDocument&) = delete;

  const std::string& path() const { return path_; }

  // Binds the document to `path` and replaces its content with the file's.
  // No file at `path` (or an empty path) gives an empty document and Ok. A
  // file that exists but cannot be read, or a folder, device or FIFO there,
  // gives an IoError naming it, and the document is left empty.
  Status Load(const std::string& path);
  // As Load(path), with the file already open (OpenFileToRead): `path` is
  // what the document is bound to and what errors name. REQUIRES: `file` is
  // not null.
  Status Load(const std::string& path, std::unique_ptr<ByteSource> file);

  // Why the file last loaded is no INI text, e.g. an overlay in a binary
  // form: "it holds a NUL byte", or "it holds text but no section" (comments
  // and blank lines alone are an empty INI text). Empty for an INI text, a
  // missing file, or a document not loaded from a file.
  const std::string& not_ini_reason() const { return not_ini_reason_; }

  // Writes the document to its bound path (see the class comment). On
  // failure the document and the previous file stay unchanged.
  Status Save();

  // All section names in document order, repeated names included.
  std::vector<std::string> SectionNames() const;
  size_t section_count() const { return section_count_; }
  bool HasSection(std::string_view section) const;

  // One line that lookups see, as the file loaded had it. `number` counts
  // the file's lines from 1 (a lone CR ends a line too). A header has
  // `header` set and `section` its name; a key line ("Key = value") has
  // `has_key` set, `key` and `value` trimmed; a free-text line has neither,
  // `value` its trimmed text. `section` is "" before the first section.
  // The views are valid until the document changes.
  struct Line {
    size_t number = 0;
    bool header = false;
    bool has_key = false;
    std::string_view section;
    std::string_view key;
    std::string_view value;
  };
  // Every such line in document order; comments and blank lines are left
  // out but counted. After a change the numbers count the document's lines
  // as a save would write them, erased sections' kept comments included.
  std::vector<Line> Lines() const;

  // The text after "key=" on the key's line, or `fallback` when the section
  // or the key is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // The value read as a signed decimal 32-bit integer, or `fallback` when it
  // is missing or not such a number.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;

  // Replaces the key's line in place by "key=value" (spelled as given here),
  // or appends it to the section; a missing section is appended at the end.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int64_t value);

  // Appends a new section with `lines`, "key=value" lines each ended by
  // CR LF (saved with the document's line end), as writing each key in turn
  // would when no section of that name exists; one of that name that does
  // exist stays, and lookups then find the new one. REQUIRES: `lines` holds
  // no other CR or LF.
  void AppendSection(std::string_view section, std::string_view lines);

  // Removes the section a lookup finds, with its lines, and returns true; a
  // missing one is ignored (false).
  bool EraseSection(std::string_view section);

 private:
  static constexpr uint32_t kNoSection = UINT32_MAX;
  static constexpr uint32_t kErased = UINT32_MAX - 1;

  // One section as it stands in the file: its header line, then every line
  // up to the next header, each with its own line end (the last line of the
  // file may have none). An erased section keeps its place, and only its
  // comment lines, so that the positions the index holds stay valid.
  struct Section {
    std::string text;
    uint32_t name_size = 0;
    // The position of the live section before this one whose name has the
    // same hash; kNoSection when none, kErased for an erased section.
    uint32_t below = kNoSection;

    bool erased() const { return below == kErased; }
    // The name in the header line, trimmed: after the "[" and the blanks
    // and control characters that follow it.
    std::string_view Name() const;
    // Where the lines after the header line begin.
    size_t LinesBegin() const;
  };
  // The position of the live section a lookup of `name` finds, or kNoSection.
  uint32_t Find(std::string_view name) const;
  // Adds a new section "[name]", `lines` (each ended by CR LF) and an empty
  // line at the end, on top of any of the same name.
  void Add(std::string_view name, std::string_view lines);
  // Puts the section at `position` on top of its name's stack.
  void Index(uint32_t position);
  // Empties the document; the bound path stays.
  void Clear();

  std::string path_;
  std::string not_ini_reason_;
  bool byte_order_mark_ = false;
  // The lines before the first section.
  std::string prologue_;
  // How new lines end: as the first line of the file did.
  std::string_view line_end_ = "\r\n";
  size_t section_count_ = 0;
  // A deque: growing it never needs room for the old and new copy at once.
  std::deque<Section> sections_;
  // Hash of the case-folded name -> position of the last live section whose
  // name has that hash, the top of their stack; kNoSection when none is left.
  HashSlots index_;
};

}  // namespace common
