#include "common/core/ini_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "common/core/atomic_file.h"
#include "common/core/line_block_reader.h"
#include "common/core/number_text.h"
#include "common/core/one_line.h"
#include "common/core/text_case.h"

// Each section is kept as its exact saved text, "[name]\r\n" + lines each
// ended by "\r\n" + "\r\n". The file is read in blocks that end at line
// ends, the next read ahead while one is parsed (line_block_reader.h). A
// section that stands in the file exactly so (as every section of a file this
// class saved does) stays where it was read, in its block; any other is
// rebuilt line by line in a block arena, as is a section that a change
// rewrites. A saved document is thus the concatenation
// of its live sections, written out in runs of adjacent texts.
//
// Lookups by name: an open-addressing table maps the case-folded name to the
// last indexed section of that name; each indexed section links to the
// previous live one of the same name, so erasing the last one uncovers the
// one before. Sections loaded or appended since the table was last brought up
// to date are found by a scan from the end; the table catches up once the
// scans have cost several times what indexing them would, so that a load or
// a long run of appends followed by a few lookups never builds a table at
// all.

namespace common {
namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// Scanning a section costs a fraction of indexing it: a name compare against
// a hash, a table probe and a link.
constexpr size_t kScansPerIndexing = 8;
constexpr std::string_view kLineEnd = "\r\n";

// Append-only storage of section texts, in blocks that grow from 64 KiB to
// 2 MiB so that small documents stay small. A block's pages are touched only
// as texts are stored, so the unused end of the last block costs no memory.
class Arena {
 public:
  // Room for `size` bytes, to be filled by the caller.
  char* Allocate(size_t size) {
    if (size > left_) NewBlock(size);
    char* at = next_;
    next_ += size;
    left_ -= size;
    return at;
  }
  const char* Store(std::string_view text) {
    char* at = Allocate(text.size());
    std::memcpy(at, text.data(), text.size());
    return at;
  }
  void Clear() {
    blocks_.clear();
    next_ = nullptr;
    left_ = 0;
    next_block_size_ = kFirstBlockSize;
  }

 private:
  static constexpr size_t kFirstBlockSize = 64 << 10;
  static constexpr size_t kLargestBlockSize = 2 << 20;

  void NewBlock(size_t at_least) {
    size_t size = std::max(next_block_size_, at_least);
    next_block_size_ = std::min(next_block_size_ * 2, kLargestBlockSize);
    blocks_.emplace_back(new char[size]);  // left uninitialised: untouched
    next_ = blocks_.back().get();
    left_ = size;
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
  size_t next_block_size_ = kFirstBlockSize;
};

struct Section {
  const char* text;
  // The index's part (mutable: a lookup of a const document may index):
  mutable uint64_t hash;  // of the case-folded name, once indexed
  uint32_t text_size;
  uint32_t name_size;
  mutable uint32_t previous;  // earlier live indexed section of the same name, or kNone
  bool erased;

  std::string_view Text() const { return {text, text_size}; }
  std::string_view Name() const { return {text + 1, name_size}; }
  // The lines, each ended by CR LF.
  std::string_view Body() const {
    size_t start = name_size + 2 + kLineEnd.size();
    return {text + start, text_size - start - kLineEnd.size()};
  }
};

uint64_t HashFolded(std::string_view name) {
  uint64_t h = 1469598103934665603ull;
  for (char c : name) {
    h ^= FoldCase(static_cast<unsigned char>(c));
    h *= 1099511628211ull;
  }
  return h;
}

// Where a key's line stands in a section body, or npos.
struct KeyLine {
  size_t begin = std::string_view::npos;
  size_t end = 0;  // just past the line's CR LF
  size_t value_begin = 0;
};

KeyLine FindKey(std::string_view body, std::string_view key) {
  KeyLine found;
  size_t begin = 0;
  while (begin < body.size()) {
    size_t cr = body.find('\r', begin);
    std::string_view line = body.substr(begin, cr - begin);
    size_t eq = line.find('=');
    if (eq != std::string_view::npos && EqualsIgnoringCase(line.substr(0, eq), key)) {
      found.begin = begin;
      found.end = cr + kLineEnd.size();
      found.value_begin = begin + eq + 1;
    }
    begin = cr + kLineEnd.size();
  }
  return found;
}

std::string SectionHeader(std::string_view name) {
  std::string text;
  text.reserve(name.size() + 4);
  text += '[';
  AppendOneLine(text, name);
  text += ']';
  text += kLineEnd;
  return text;
}

}  // namespace

struct IniDocument::Impl {
  Arena arena;
  // Blocks of the file that sections still stand in.
  std::vector<std::unique_ptr<char[]>> file_blocks;
  std::vector<Section> sections;

  // The name index (see the top of this file). Lookups of a const document
  // bring it up to date too, hence mutable.
  struct TableEntry {
    uint32_t index = kNone;  // kNone: a free entry
    uint32_t tag = 0;        // the upper half of the name's hash
  };
  mutable std::vector<TableEntry> table;  // open addressing; a power of two
  mutable size_t used_slots = 0;
  mutable size_t indexed = 0;  // sections[0, indexed) are in the table
  mutable size_t scanned = 0;  // sections scanned since the table caught up

  // The table entry for `name` (whose HashFolded is `hash`): the one
  // holding it, or the free one to take.
  size_t Slot(std::string_view name, uint64_t hash) const {
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    const size_t mask = table.size() - 1;
    size_t i = hash & mask;
    while (table[i].index != kNone &&
           (table[i].tag != tag || sections[table[i].index].hash != hash ||
            !EqualsIgnoringCase(sections[table[i].index].Name(), name)))
      i = (i + 1) & mask;
    return i;
  }

  // The live section a lookup of `name` finds: the last one of that name.
  uint32_t Find(std::string_view name) const {
    const size_t tail = sections.size() - indexed;
    if (tail > 0 && scanned >= kScansPerIndexing * tail) CatchUp();
    for (size_t i = sections.size(); i > indexed; --i) {
      ++scanned;
      const Section& s = sections[i - 1];
      if (!s.erased && EqualsIgnoringCase(s.Name(), name)) return static_cast<uint32_t>(i - 1);
    }
    if (table.empty()) return kNone;
    uint32_t index = table[Slot(name, HashFolded(name))].index;
    if (index == kNone || sections[index].erased) return kNone;
    return index;
  }

  void SetEntry(size_t slot, uint32_t index) const {
    table[slot] = {index, static_cast<uint32_t>(sections[index].hash >> 32)};
  }

  void Grow() const {
    std::vector<TableEntry> old;
    old.swap(table);
    table.assign(old.empty() ? 64 : old.size() * 2, TableEntry{});
    for (const TableEntry& entry : old) {
      if (entry.index == kNone) continue;
      const Section& section = sections[entry.index];
      SetEntry(Slot(section.Name(), section.hash), entry.index);
    }
  }

  // Indexes every section not yet in the table; erased ones need no entry.
  void CatchUp() const {
    for (; indexed < sections.size(); ++indexed) {
      const Section& section = sections[indexed];
      if (section.erased) continue;
      if ((used_slots + 1) * 2 > table.size()) Grow();
      section.hash = HashFolded(section.Name());
      size_t slot = Slot(section.Name(), section.hash);
      uint32_t head = table[slot].index;
      if (head == kNone) {
        ++used_slots;
      } else if (!sections[head].erased) {
        section.previous = head;
      }
      SetEntry(slot, static_cast<uint32_t>(indexed));
    }
    scanned = 0;
  }

  // Adds a section whose saved text stands at `text`, in the arena or in a
  // file block.
  void AddSection(const char* text, size_t text_size, size_t name_size) {
    sections.push_back({text, 0, static_cast<uint32_t>(text_size),
                        static_cast<uint32_t>(name_size), kNone, false});
  }

  void Erase(uint32_t index) {
    Section& s = sections[index];
    s.erased = true;
    if (index < indexed && s.previous != kNone) SetEntry(Slot(s.Name(), s.hash), s.previous);
  }

  void Append(std::string_view text, size_t name_size) {
    AddSection(arena.Store(text), text.size(), name_size);
  }

  // Stores "[name]" CR LF, the lines, CR LF straight into the arena and
  // returns where; `size` gets the text's length.
  // REQUIRES: `name` holds no CR or LF.
  const char* StoreJoined(std::string_view name, std::string_view lines, size_t& size) {
    size = name.size() + 4 + lines.size() + kLineEnd.size();
    char* at = arena.Allocate(size);
    char* p = at;
    *p++ = '[';
    p = std::copy(name.begin(), name.end(), p);
    *p++ = ']';
    p = std::copy(kLineEnd.begin(), kLineEnd.end(), p);
    p = std::copy(lines.begin(), lines.end(), p);
    std::copy(kLineEnd.begin(), kLineEnd.end(), p);
    return at;
  }

  void AppendJoined(std::string_view name, std::string_view lines) {
    size_t size = 0;
    const char* at = StoreJoined(name, lines, size);
    AddSection(at, size, name.size());
  }

  void Replace(uint32_t index, std::string_view text) {
    sections[index].text = arena.Store(text);
    sections[index].text_size = static_cast<uint32_t>(text.size());
  }

  void Clear() {
    arena.Clear();
    file_blocks.clear();
    sections.clear();
    table.clear();
    used_slots = 0;
    indexed = 0;
    scanned = 0;
  }
};

IniDocument::IniDocument(std::string path) : path_(std::move(path)), impl_(new Impl) {}
IniDocument::~IniDocument() = default;
IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;

void IniDocument::Clear() {
  impl_->Clear();
  live_sections_ = 0;
  not_ini_reason_.clear();
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(live_sections_);
  for (const Section& s : impl_->sections)
    if (!s.erased) names.emplace_back(s.Name());
  return names;
}

bool IniDocument::HasSection(std::string_view section) const {
  return impl_->Find(section) != kNone;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
  uint32_t index = impl_->Find(section);
  if (index == kNone) return std::string(fallback);
  std::string_view body = impl_->sections[index].Body();
  KeyLine line = FindKey(body, key);
  if (line.begin == std::string_view::npos) return std::string(fallback);
  return std::string(body.substr(line.value_begin, line.end - kLineEnd.size() - line.value_begin));
}

int32_t IniDocument::ReadInteger(std::string_view section, std::string_view key,
                                 int32_t fallback) const {
  uint32_t index = impl_->Find(section);
  if (index == kNone) return fallback;
  std::string_view body = impl_->sections[index].Body();
  KeyLine line = FindKey(body, key);
  if (line.begin == std::string_view::npos) return fallback;
  return ParseInt32Or(
      body.substr(line.value_begin, line.end - kLineEnd.size() - line.value_begin), fallback);
}

void IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  std::string line;
  AppendOneLine(line, key);
  line += '=';
  AppendOneLine(line, value);
  line += kLineEnd;

  uint32_t index = impl_->Find(section);
  if (index == kNone) {
    std::string text = SectionHeader(section);
    size_t name_size = text.size() - 4;
    text += line;
    text += kLineEnd;
    impl_->Append(text, name_size);
    ++live_sections_;
    return;
  }
  const Section& found = impl_->sections[index];
  std::string_view old_text = found.Text();
  size_t body_start = found.name_size + 2 + kLineEnd.size();
  KeyLine at = FindKey(found.Body(), key);
  std::string text;
  text.reserve(old_text.size() + line.size());
  if (at.begin == std::string_view::npos) {
    text.append(old_text.substr(0, old_text.size() - kLineEnd.size()));
    text += line;
    text += kLineEnd;
  } else {
    text.append(old_text.substr(0, body_start + at.begin));
    text += line;
    text.append(old_text.substr(body_start + at.end));
  }
  impl_->Replace(index, text);
}

void IniDocument::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniDocument::AppendSection(std::string_view section, std::string_view lines) {
  if (section.find('\r') == std::string_view::npos && section.find('\n') == std::string_view::npos) {
    impl_->AppendJoined(section, lines);
  } else {
    std::string name;
    AppendOneLine(name, section);
    impl_->AppendJoined(name, lines);
  }
  ++live_sections_;
}

bool IniDocument::EraseSection(std::string_view section) {
  uint32_t index = impl_->Find(section);
  if (index == kNone) return false;
  impl_->Erase(index);
  --live_sections_;
  return true;
}

namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

bool IsSectionHeader(std::string_view trimmed_line) {
  return trimmed_line.size() >= 2 && trimmed_line.front() == '[' && trimmed_line.back() == ']';
}

// A header line as a save writes it: "[name]" with nothing to trim, around
// the brackets or inside them, and no NUL.
bool IsSavedHeader(std::string_view raw) {
  if (!IsSectionHeader(raw)) return false;
  std::string_view name = raw.substr(1, raw.size() - 2);
  return name.empty() || (!IsBlankOrControl(name.front()) && !IsBlankOrControl(name.back()) &&
                          name.find('\0') == std::string_view::npos);
}

// A line inside a section as a save writes it: nothing to trim, no blank
// beside the first "=" (at `eq`, or npos), neither a comment nor a header.
bool IsSavedBodyLine(std::string_view raw, size_t eq) {
  if (raw.empty() || IsBlankOrControl(raw.front()) || IsBlankOrControl(raw.back()) ||
      raw.front() == ';' || IsSectionHeader(raw))
    return false;
  return eq == std::string_view::npos ||
         ((eq == 0 || !IsBlankOrControl(raw[eq - 1])) &&
          (eq + 1 == raw.size() || !IsBlankOrControl(raw[eq + 1])));
}

// Builds sections from the lines of a file. A finished section goes to
// `sink(text, name_size, in_file)`: `in_file` tells that `text` is a view of
// the block being read (the section stood in the file exactly as a save
// writes it); otherwise it is the parser's own text, to be copied.
template <typename Sink>
class LoadParser {
 public:
  explicit LoadParser(Sink sink) : sink_(std::move(sink)) {}

  // One line as read, without its line end; `crlf` tells that it ended in
  // CR LF, `eq` where its first "=" stands (npos: none). The line and its
  // end must stand at `raw` in the block being read.
  void Line(std::string_view raw, bool crlf, size_t eq) {
    if (view_.begin != nullptr) {
      if (view_.closed) {
        // The empty line ends the section only when a header follows.
        if (IsSectionHeader(TrimControl(raw))) {
          sink_(std::string_view(view_.begin, view_.end - view_.begin), view_.name_size, true);
          view_ = {};
          in_section_ = false;
        } else {
          CopyView();
        }
      } else if (crlf && (raw.empty() || IsSavedBodyLine(raw, eq))) {
        view_.end = raw.data() + raw.size() + kLineEnd.size();
        view_.closed = raw.empty();
        return;
      } else {
        CopyView();
      }
    }
    CopiedLine(raw, crlf);
  }

  // The block being read is about to be reused or left: a section still in
  // progress is copied out of it.
  void LeaveBlock() {
    if (view_.begin != nullptr) CopyView();
  }

  // Some line other than a comment stood before the first section.
  bool text_before_sections() const { return text_before_sections_; }

  void Finish() {
    if (view_.begin != nullptr && view_.closed) {
      sink_(std::string_view(view_.begin, view_.end - view_.begin), view_.name_size, true);
      view_ = {};
      in_section_ = false;
      return;
    }
    LeaveBlock();
    FinishSection();
  }

 private:
  // The current section, while it stands in the block as a save writes it.
  struct View {
    const char* begin = nullptr;  // nullptr: no section is kept as a view
    const char* end = nullptr;    // past the last line's CR LF
    size_t name_size = 0;
    bool closed = false;  // its last line is the empty one
  };

  // Continues the section in progress as text of its own; the empty line
  // that closed it, if any, is dropped, as the lines after it belong to it.
  void CopyView() {
    text_.assign(view_.begin, view_.end - (view_.closed ? kLineEnd.size() : 0));
    name_size_ = view_.name_size;
    view_ = {};
  }

  void CopiedLine(std::string_view raw, bool crlf) {
    std::string_view line = raw;
    if (!line.empty() && (IsBlankOrControl(line.front()) || IsBlankOrControl(line.back())))
      line = TrimControl(raw);
    if (line.empty() || line.front() == ';') return;
    if (IsSectionHeader(line)) {
      FinishSection();
      in_section_ = true;
      std::string_view name = TrimControl(line.substr(1, line.size() - 2));
      if (crlf && IsSavedHeader(raw)) {
        view_ = {raw.data(), raw.data() + raw.size() + kLineEnd.size(), name.size(), false};
        return;
      }
      text_.clear();  // keeps the capacity that earlier sections grew
      text_ += '[';
      AppendOneLine(text_, name);
      text_ += ']';
      text_ += kLineEnd;
      name_size_ = name.size();
      return;
    }
    if (!in_section_) {
      text_before_sections_ = true;
      return;
    }
    size_t eq = line.find('=');
    bool blank_around_eq = eq != std::string_view::npos &&
                           ((eq > 0 && IsBlankOrControl(line[eq - 1])) ||
                            (eq + 1 < line.size() && IsBlankOrControl(line[eq + 1])));
    if (!blank_around_eq) {
      text_ += line;
    } else {
      text_ += TrimControl(line.substr(0, eq));
      text_ += '=';
      text_ += TrimControl(line.substr(eq + 1));
    }
    text_ += kLineEnd;
  }

  void FinishSection() {
    if (!in_section_) return;
    text_ += kLineEnd;
    sink_(text_, name_size_, false);
    text_.clear();  // keeps its capacity for the next section
    in_section_ = false;
  }

  Sink sink_;
  View view_;
  std::string text_;
  size_t name_size_ = 0;
  bool in_section_ = false;
  bool text_before_sections_ = false;
};

// Where a line ends: its first CR or LF, or the end of the data; and where
// its first "=" stands, or nullptr.
struct LineEnd {
  const char* end;
  const char* first_eq;
};

// The end of the line that starts at `p`. Lines are short: sixteen bytes at
// a time, where the processor compares them at once, find most line ends
// and "=" signs with a single compare.
LineEnd FindLineEnd(const char* p, const char* end) {
  const char* first_eq = nullptr;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i equals = _mm_set1_epi8('=');
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
    // The "=" signs before the first line end of these sixteen bytes.
    const unsigned before_end = ends == 0 ? 0xffffu : (ends & -ends) - 1;
    const unsigned eqs =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, equals))) & before_end;
    if (first_eq == nullptr && eqs != 0) first_eq = p + __builtin_ctz(eqs);
    if (ends != 0) return {p + __builtin_ctz(ends), first_eq};
  }
#endif
  for (; p < end && *p != '\r' && *p != '\n'; ++p)
    if (*p == '=' && first_eq == nullptr) first_eq = p;
  return {p, first_eq};
}

// Hands the lines in [p, end) to `parser`; the last may lack its line end.
template <typename Parser>
void ParseLines(const char* p, const char* end, Parser& parser) {
  while (p < end) {
    const LineEnd line_end = FindLineEnd(p, end);
    const char* q = line_end.end;
    const size_t eq =
        line_end.first_eq ? static_cast<size_t>(line_end.first_eq - p) : std::string_view::npos;
    if (q == end) {
      parser.Line(std::string_view(p, end - p), false, eq);
      return;
    }
    const bool crlf = *q == '\r' && q + 1 < end && q[1] == '\n';
    parser.Line(std::string_view(p, q - p), crlf, eq);
    p = q + (crlf ? 2 : 1);
  }
}

// Opens `path` to be loaded: `fd` is -1 when no file is there (Ok). A file
// that cannot be opened, or a folder, device or FIFO, is an error.
Status OpenToLoad(const std::string& path, int& fd) {
  // Not blocking: a FIFO must not hang the open.
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Status::Ok();
    return Status::FileError("Cannot open file", path, ErrnoText(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A folder, device or FIFO is no INI file; reading one could not end.
    const bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    fd = -1;
    return Status::FileError("Cannot open file", path,
                             folder ? ErrnoText(EISDIR) : "not a regular file");
  }
  return Status::Ok();
}

}  // namespace

Status IniDocument::Load(const std::string& path) {
  path_ = path;
  Clear();
  if (path.empty()) return Status::Ok();
  int fd = -1;
  Status opened = OpenToLoad(path, fd);
  if (!opened.ok() || fd < 0) return opened;

  bool block_in_use = false;  // a section stands in the block being parsed
  auto sink = [&](std::string_view text, size_t name_size, bool in_file) {
    if (in_file) {
      impl_->AddSection(text.data(), text.size(), name_size);
      block_in_use = true;
    } else {
      impl_->Append(text, name_size);
    }
    ++live_sections_;
  };
  LoadParser<decltype(sink)> parser(sink);
  bool holds_nul = false;
  // The block before the one being parsed stays until the section in
  // progress has left it.
  LineBlockReader::Block previous;
  bool previous_in_use = false;
  auto release_previous = [&] {
    if (previous_in_use) impl_->file_blocks.push_back(std::move(previous.bytes));
    previous = {};
  };
  LineBlockReader reader(fd);
  LineBlockReader::Block block;
  while (reader.Next(block)) {
    parser.LeaveBlock();
    release_previous();
    if (std::memchr(block.bytes.get(), '\0', block.size) != nullptr) holds_nul = true;
    block_in_use = false;
    // Every block ends at a line end, but the last, which ends the file.
    ParseLines(block.bytes.get(), block.bytes.get() + block.size, parser);
    previous = std::move(block);
    previous_in_use = block_in_use;
  }
  const int error = reader.error();
  ::close(fd);
  if (error != 0) {
    Clear();
    return Status::FileError("Cannot read file", path, ErrnoText(error));
  }
  parser.Finish();
  previous_in_use = previous_in_use || block_in_use;
  release_previous();
  if (holds_nul) {
    not_ini_reason_ = "it holds a NUL byte";
  } else if (live_sections_ == 0 && parser.text_before_sections()) {
    not_ini_reason_ = "it holds text but no section";
  }
  return Status::Ok();
}

Status IniDocument::Save() {
  AtomicFileWriter writer;
  Status s = writer.Open(path_);
  // Adjacent texts (sections as read, or appended one after another) go
  // out in one piece.
  std::string_view run;
  for (size_t i = 0; s.ok() && i < impl_->sections.size(); ++i) {
    const Section& section = impl_->sections[i];
    if (section.erased) continue;
    if (!run.empty() && run.data() + run.size() == section.text) {
      run = std::string_view(run.data(), run.size() + section.text_size);
      continue;
    }
    if (!run.empty()) s = writer.Append(run);
    run = section.Text();
  }
  if (s.ok() && !run.empty()) s = writer.Append(run);
  if (s.ok()) s = writer.Commit();
  return s;
}

Status LoadIniText(IniDocument& document, const std::string& path) {
  Status status = document.Load(path);
  if (status.ok() && !document.NotIniReason().empty()) {
    status = Status::FileError("Cannot open file", path,
                               "not an INI text file (" + document.NotIniReason() + ")");
  }
  return status;
}

}  // namespace common
