#include "common/core/ini_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "common/core/atomic_file.h"
#include "common/core/number_text.h"
#include "common/core/one_line.h"
#include "common/core/text_case.h"

// Each section is kept as its exact saved text, "[name]\r\n" + lines each
// ended by "\r\n" + "\r\n", in a block arena; a change rebuilds the section's
// text in fresh arena space. A saved document is thus the concatenation of
// its live sections. An open-addressing table maps the case-folded name to
// the last section of that name; each section links to the previous live
// section of the same name, so erasing the last one uncovers the one before.

namespace common {
namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
constexpr size_t kReadChunkSize = 1 << 20;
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
  uint64_t hash;  // of the case-folded name
  uint32_t text_size;
  uint32_t name_size;
  uint32_t previous;  // earlier live section of the same name, or kNone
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
  std::vector<Section> sections;
  // Open addressing; the size is a power of two. Each entry keeps the upper
  // half of its name's hash, so that a probe rarely has to look at a name.
  struct TableEntry {
    uint32_t index = kNone;  // kNone: a free entry
    uint32_t tag = 0;
  };
  std::vector<TableEntry> table;
  size_t used_slots = 0;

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
  size_t Slot(std::string_view name) const { return Slot(name, HashFolded(name)); }

  uint32_t Find(std::string_view name) const {
    if (table.empty()) return kNone;
    uint32_t index = table[Slot(name)].index;
    if (index == kNone || sections[index].erased) return kNone;
    return index;
  }

  void SetEntry(size_t slot, uint32_t index) {
    table[slot] = {index, static_cast<uint32_t>(sections[index].hash >> 32)};
  }

  void Grow() {
    std::vector<TableEntry> old;
    old.swap(table);
    table.assign(old.empty() ? 64 : old.size() * 2, TableEntry{});
    for (const TableEntry& entry : old) {
      if (entry.index == kNone) continue;
      const Section& section = sections[entry.index];
      SetEntry(Slot(section.Name(), section.hash), entry.index);
    }
  }

  // Adds a section whose saved text already stands at `text` in the arena.
  void AddSection(const char* text, size_t text_size, size_t name_size) {
    if ((used_slots + 1) * 2 > table.size()) Grow();
    std::string_view name(text + 1, name_size);
    Section section{text, HashFolded(name), static_cast<uint32_t>(text_size),
                    static_cast<uint32_t>(name_size), kNone, false};
    size_t slot = Slot(name, section.hash);
    uint32_t head = table[slot].index;
    if (head == kNone) {
      ++used_slots;
    } else if (!sections[head].erased) {
      section.previous = head;
    }
    sections.push_back(section);
    SetEntry(slot, static_cast<uint32_t>(sections.size() - 1));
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
    sections.clear();
    table.clear();
    used_slots = 0;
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
  Section& s = impl_->sections[index];
  s.erased = true;
  if (s.previous != kNone) impl_->SetEntry(impl_->Slot(s.Name(), s.hash), s.previous);
  --live_sections_;
  return true;
}

namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// Builds sections from the lines of a file and hands each finished section's
// text to `sink(text, name_size)`.
template <typename Sink>
class LoadParser {
 public:
  explicit LoadParser(Sink sink) : sink_(std::move(sink)) {}

  void Line(std::string_view raw) {
    std::string_view line = raw;
    if (!line.empty() && (IsBlankOrControl(line.front()) || IsBlankOrControl(line.back())))
      line = TrimControl(raw);
    if (line.empty() || line.front() == ';') return;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      FinishSection();
      std::string_view name = TrimControl(line.substr(1, line.size() - 2));
      text_.clear();  // keeps the capacity that earlier sections grew
      text_ += '[';
      AppendOneLine(text_, name);
      text_ += ']';
      text_ += kLineEnd;
      name_size_ = name.size();
      in_section_ = true;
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

  // Some line other than a comment stood before the first section.
  bool text_before_sections() const { return text_before_sections_; }

  void Finish() { FinishSection(); }

 private:
  void FinishSection() {
    if (!in_section_) return;
    text_ += kLineEnd;
    sink_(text_, name_size_);
    text_.clear();  // keeps its capacity for the next section
    in_section_ = false;
  }

  Sink sink_;
  std::string text_;
  size_t name_size_ = 0;
  bool in_section_ = false;
  bool text_before_sections_ = false;
};


// The first CR or LF in [p, end), or end.
const char* FindLineEnd(const char* p, const char* end) {
  while (p < end && *p != '\r' && *p != '\n') ++p;
  return p;
}

}  // namespace

Status IniDocument::Load(const std::string& path) {
  path_ = path;
  Clear();
  if (path.empty()) return Status::Ok();
  // Not blocking: a FIFO must not hang the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Status::Ok();
    return Status::FileError("Cannot open file", path, ErrnoText(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A folder, device or FIFO is no INI file; reading one could not end.
    int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return Status::FileError("Cannot open file", path,
                             error == EISDIR ? ErrnoText(error) : "not a regular file");
  }

  auto sink = [this](std::string_view text, size_t name_size) {
    impl_->Append(text, name_size);
    ++live_sections_;
  };
  LoadParser<decltype(sink)> parser(sink);
  std::string pending;      // the unfinished line at the end of a chunk
  bool pending_cr = false;  // the last chunk ended in CR: skip one LF
  bool holds_nul = false;
  std::vector<char> chunk(kReadChunkSize);
  for (;;) {
    ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      Clear();
      return Status::FileError("Cannot read file", path, ErrnoText(error));
    }
    if (n == 0) break;
    if (std::memchr(chunk.data(), '\0', static_cast<size_t>(n)) != nullptr) holds_nul = true;
    const char* p = chunk.data();
    const char* end = p + n;
    if (pending_cr) {
      if (*p == '\n') ++p;
      pending_cr = false;
    }
    while (p < end) {
      const char* q = FindLineEnd(p, end);
      if (q == end) {
        pending.append(p, q);
        break;
      }
      const char* next = q + 1;
      if (*q == '\r') {
        if (next == end) {
          pending_cr = true;
        } else if (*next == '\n') {
          ++next;
        }
      }
      if (pending.empty()) {
        parser.Line(std::string_view(p, q - p));
      } else {
        pending.append(p, q);
        parser.Line(pending);
        pending.clear();
      }
      p = next;
    }
  }
  ::close(fd);
  if (!pending.empty()) parser.Line(pending);
  parser.Finish();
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
  for (size_t i = 0; s.ok() && i < impl_->sections.size(); ++i)
    if (!impl_->sections[i].erased) s = writer.Append(impl_->sections[i].Text());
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
