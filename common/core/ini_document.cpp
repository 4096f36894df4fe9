#include "common/core/ini_document.h"

#include <functional>
#include <memory>
#include <utility>

#include "common/core/atomic_file.h"
#include "common/core/byte_source.h"
#include "common/core/line_reader.h"
#include "common/core/number_text.h"
#include "common/core/one_line.h"
#include "common/core/text_case.h"

// The document is the text before the first section, a list of sections in
// file order, each its text as it stands in the file, and an index from the
// hash of the case-folded name to the last live section whose name has that
// hash. Those sections form a stack: the index holds the top, each section
// the one below it (Section::below). Appending pushes; a lookup walks down
// the stack to the first section of its name, and erasing, which only ever
// removes the section a lookup finds, unlinks it there. As two names almost
// never share a hash, the walk almost always ends at the top, so every
// lookup and change takes constant time. Keying on the hash rather than on a
// folded copy of the name keeps the index small.

namespace common {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsSectionHeader(std::string_view trimmed_line) {
  return trimmed_line.size() >= 2 && trimmed_line.front() == '[' && trimmed_line.back() == ']';
}

// A line that lookups never see.
bool IsBlankOrComment(std::string_view trimmed_line) {
  return trimmed_line.empty() || trimmed_line.front() == ';';
}

bool EndsWithLineEnd(std::string_view text) {
  return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

// Appends CR LF-ended `lines` to `text`, each line ended by `line_end`.
void AppendLines(std::string& text, std::string_view lines, std::string_view line_end) {
  if (line_end == kCrLf) {
    text += lines;
    return;
  }
  for (size_t cr; (cr = lines.find(kCrLf)) != std::string_view::npos; lines.remove_prefix(cr + 2)) {
    text += lines.substr(0, cr);
    text += line_end;
  }
  text += lines;
}

// One line of a section's text: its bytes from `begin` to `content_end`,
// then its line end (a CR LF, a lone LF or CR, or none) up to `end`.
struct TextLine {
  size_t begin = 0;
  size_t content_end = 0;
  size_t end = 0;

  std::string_view Content(std::string_view text) const {
    return text.substr(begin, content_end - begin);
  }
};

// Reads the line that starts at `begin`; false past the end of `text`.
bool LineAt(std::string_view text, size_t begin, TextLine& line) {
  if (begin >= text.size()) return false;
  line.begin = begin;
  size_t end = begin;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  line.content_end = end;
  if (end < text.size()) end += text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
  line.end = end;
  return true;
}

// Where `key` and a new key stand in a section's lines, from `lines_begin`.
struct KeyPlace {
  bool found = false;
  TextLine line;              // the last line of the key, when found
  std::string_view value;     // its value, trimmed
  size_t insert_at = 0;       // past the last line neither blank nor a comment
};

KeyPlace FindKey(std::string_view text, size_t lines_begin, std::string_view key) {
  KeyPlace place;
  place.insert_at = lines_begin;
  TextLine line;
  for (size_t begin = lines_begin; LineAt(text, begin, line); begin = line.end) {
    const std::string_view trimmed = TrimControl(line.Content(text));
    if (IsBlankOrComment(trimmed)) continue;
    place.insert_at = line.end;
    const size_t eq = trimmed.find('=');
    if (eq != std::string_view::npos && EqualsIgnoringCase(TrimControl(trimmed.substr(0, eq)), key)) {
      place.found = true;
      place.line = line;
      place.value = TrimControl(trimmed.substr(eq + 1));
    }
  }
  return place;
}

// A section's text without its header and its lines: what an erase keeps.
std::string CommentLines(std::string_view text, size_t lines_begin) {
  std::string kept;
  TextLine line;
  for (size_t begin = lines_begin; LineAt(text, begin, line); begin = line.end) {
    const std::string_view trimmed = TrimControl(line.Content(text));
    if (!trimmed.empty() && trimmed.front() == ';') kept += text.substr(line.begin, line.end - line.begin);
  }
  return kept;
}

// Cuts the lines of a file into the prologue and the section texts, handing
// each finished section to `sink(text, name_size)`; `text` is only valid
// during the call.
template <typename Sink>
class SectionParser {
 public:
  SectionParser(Sink sink, std::string& prologue) : sink_(std::move(sink)), prologue_(prologue) {}

  // One line as the LineReader gives it, with its line end: a lone CR inside
  // it ends a line too, as a CR LF or LF does.
  void Line(std::string_view line, std::string_view line_end) {
    if (line.find('\0') != std::string_view::npos) holds_nul_ = true;
    for (size_t cr; (cr = line.find('\r')) != std::string_view::npos; line.remove_prefix(cr + 1))
      OneLine(line.substr(0, cr), "\r");
    OneLine(line, line_end);
  }

  // Hands on the last section.
  void Finish() { FinishSection(); }

  bool holds_nul() const { return holds_nul_; }
  // Some line other than a comment stood before the first section.
  bool text_before_sections() const { return text_before_sections_; }
  // The first line end of the file, or "" when it has none.
  std::string_view first_line_end() const { return first_line_end_; }

 private:
  void OneLine(std::string_view raw, std::string_view line_end) {
    if (first_line_end_.empty()) first_line_end_ = line_end;
    const std::string_view line = TrimControl(raw);
    if (IsSectionHeader(line)) {
      FinishSection();
      const std::string_view name = TrimControl(line.substr(1, line.size() - 2));
      text_.assign(raw);  // keeps the capacity earlier sections grew
      text_ += line_end;
      name_size_ = name.size();
      in_section_ = true;
      return;
    }
    if (!in_section_ && !IsBlankOrComment(line)) text_before_sections_ = true;
    std::string& to = in_section_ ? text_ : prologue_;
    to += raw;
    to += line_end;
  }

  void FinishSection() {
    if (!in_section_) return;
    sink_(text_, name_size_);
    in_section_ = false;
  }

  Sink sink_;
  std::string& prologue_;
  std::string text_;  // the section being read, as it stands in the file
  size_t name_size_ = 0;
  std::string_view first_line_end_;
  bool in_section_ = false;
  bool holds_nul_ = false;
  bool text_before_sections_ = false;
};

// FNV-1a of the case-folded name.
uint64_t NameHash(std::string_view name) {
  uint64_t hash = 14695981039346656037u;
  for (char c : name) hash = (hash ^ FoldCase(static_cast<unsigned char>(c))) * 1099511628211u;
  return hash;
}

}  // namespace

std::string_view IniDocument::Section::Name() const {
  size_t begin = text.find('[') + 1;
  while (begin < text.size() && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  return std::string_view(text).substr(begin, name_size);
}

size_t IniDocument::Section::LinesBegin() const {
  TextLine header;
  return LineAt(text, 0, header) ? header.end : 0;
}

IniDocument::IniDocument(std::string path) : path_(std::move(path)) {}
IniDocument::~IniDocument() = default;
IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;

void IniDocument::Clear() {
  sections_.clear();
  index_.Clear();
  section_count_ = 0;
  not_ini_reason_.clear();
  byte_order_mark_ = false;
  prologue_.clear();
  line_end_ = kCrLf;
}

uint32_t IniDocument::Find(std::string_view name) const {
  const uint32_t* top = index_.Find(NameHash(name));
  if (top == nullptr) return kNoSection;
  for (uint32_t position = *top; position != kNoSection; position = sections_[position].below)
    if (EqualsIgnoringCase(sections_[position].Name(), name)) return position;
  return kNoSection;
}

void IniDocument::Add(std::string_view name, std::string_view lines) {
  Section section;
  section.text.reserve(name.size() + 2 + lines.size() + 2 * line_end_.size());
  section.text += '[';
  AppendOneLine(section.text, name);
  section.text += ']';
  section.name_size = static_cast<uint32_t>(name.size());
  section.text += line_end_;
  AppendLines(section.text, lines, line_end_);
  section.text += line_end_;
  sections_.push_back(std::move(section));
  ++section_count_;
  Index(static_cast<uint32_t>(sections_.size() - 1));
}

void IniDocument::Index(uint32_t position) {
  uint32_t& top = index_.FindOrAdd(NameHash(sections_[position].Name()), kNoSection);
  sections_[position].below = top;
  top = position;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(section_count_);
  for (const Section& section : sections_)
    if (!section.erased()) names.emplace_back(section.Name());
  return names;
}

bool IniDocument::HasSection(std::string_view section) const { return Find(section) != kNoSection; }

std::vector<IniDocument::Line> IniDocument::Lines() const {
  std::vector<Line> lines;
  size_t number = 0;
  auto add_lines = [&](std::string_view text, std::string_view section, bool first_is_header) {
    TextLine line;
    for (size_t begin = 0; LineAt(text, begin, line); begin = line.end) {
      ++number;
      const std::string_view trimmed = TrimControl(line.Content(text));
      const bool header = first_is_header && begin == 0;
      if (!header && IsBlankOrComment(trimmed)) continue;
      Line seen;
      seen.number = number;
      seen.header = header;
      seen.section = section;
      if (!header) {
        const size_t eq = trimmed.find('=');
        seen.has_key = eq != std::string_view::npos;
        seen.key = seen.has_key ? TrimControl(trimmed.substr(0, eq)) : std::string_view();
        seen.value = seen.has_key ? TrimControl(trimmed.substr(eq + 1)) : trimmed;
      }
      lines.push_back(seen);
    }
  };
  add_lines(prologue_, "", false);
  for (const Section& section : sections_) {
    if (section.erased()) add_lines(section.text, "", false);
    else add_lines(section.text, section.Name(), true);
  }
  return lines;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
  const uint32_t position = Find(section);
  if (position == kNoSection) return std::string(fallback);
  const Section& found = sections_[position];
  const KeyPlace place = FindKey(found.text, found.LinesBegin(), key);
  return std::string(place.found ? place.value : fallback);
}

int32_t IniDocument::ReadInteger(std::string_view section, std::string_view key,
                                 int32_t fallback) const {
  const uint32_t position = Find(section);
  if (position == kNoSection) return fallback;
  const Section& found = sections_[position];
  const KeyPlace place = FindKey(found.text, found.LinesBegin(), key);
  return place.found ? ParseInt32Or(place.value, fallback) : fallback;
}

void IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  std::string line;
  AppendOneLine(line, key);
  line += '=';
  AppendOneLine(line, value);

  const uint32_t position = Find(section);
  if (position == kNoSection) {
    line += kCrLf;
    Add(section, line);
    return;
  }
  Section& found = sections_[position];
  const KeyPlace place = FindKey(found.text, found.LinesBegin(), key);
  if (place.found) {
    found.text.replace(place.line.begin, place.line.content_end - place.line.begin, line);
  } else if (place.insert_at == found.text.size() && !EndsWithLineEnd(found.text)) {
    // After the file's last line, which has no line end: it gets one.
    found.text += line_end_;
    found.text += line;
  } else {
    line += line_end_;
    found.text.insert(place.insert_at, line);
  }
}

void IniDocument::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniDocument::AppendSection(std::string_view section, std::string_view lines) {
  Add(section, lines);
}

bool IniDocument::EraseSection(std::string_view section) {
  // Down the stack to the link that points at the section of that name; a
  // stack left empty keeps its entry, as kNoSection.
  uint32_t* link = index_.Find(NameHash(section));
  if (link == nullptr) return false;
  while (*link != kNoSection && !EqualsIgnoringCase(sections_[*link].Name(), section))
    link = &sections_[*link].below;
  if (*link == kNoSection) return false;
  Section& erased = sections_[*link];
  *link = erased.below;
  erased.text = CommentLines(erased.text, erased.LinesBegin());  // gives back the rest
  erased.name_size = 0;
  erased.below = kErased;
  --section_count_;
  return true;
}

Status IniDocument::Load(const std::string& path) {
  path_ = path;
  Clear();
  if (path.empty()) return Status::Ok();
  StatusOr<std::unique_ptr<ByteSource>> file = OpenFileToRead(path);
  if (!file.ok()) return file.status();
  if (*file == nullptr) return Status::Ok();
  return Load(path, std::move(*file));
}

Status IniDocument::Load(const std::string& path, std::unique_ptr<ByteSource> file) {
  path_ = path;
  Clear();
  // Without a limit on lines: one dropped for its length would be lost by
  // the next save.
  LineReader reader(std::move(file), path, LineReader::kNoLineLimit);
  // Each text is copied to a string of its own size: the parser's grows
  // by doubling.
  auto keep = [this](std::string_view text, size_t name_size) {
    sections_.push_back({std::string(text), static_cast<uint32_t>(name_size), kNoSection});
  };
  SectionParser parser(keep, prologue_);
  for (;;) {
    StatusOr<std::optional<std::string_view>> line = reader.ReadLine();
    if (!line.ok()) {
      Clear();
      return line.status();
    }
    if (!*line) break;
    parser.Line(**line, reader.line_end());
  }
  parser.Finish();
  byte_order_mark_ = reader.byte_order_mark();
  if (!parser.first_line_end().empty()) line_end_ = parser.first_line_end();
  // Indexed once all are read: the index is then sized once, for them all.
  section_count_ = sections_.size();
  index_.Reserve(sections_.size());
  for (uint32_t position = 0; position < sections_.size(); ++position) Index(position);
  if (parser.holds_nul()) {
    not_ini_reason_ = "it holds a NUL byte";
  } else if (section_count_ == 0 && parser.text_before_sections()) {
    not_ini_reason_ = "it holds text but no section";
  }
  return Status::Ok();
}

Status IniDocument::Save() {
  AtomicFileWriter writer;
  Status s = writer.Open(path_);
  // Only the file's last line can lack its line end; a line that follows it
  // needs one.
  bool line_open = false;
  auto write = [&](std::string_view text) {
    if (!s.ok() || text.empty()) return;
    if (line_open) s = writer.Append(line_end_);
    if (s.ok()) s = writer.Append(text);
    line_open = !EndsWithLineEnd(text);
  };
  if (byte_order_mark_ && s.ok()) s = writer.Append(kByteOrderMark);
  write(prologue_);
  for (const Section& section : sections_) write(section.text);
  if (s.ok()) s = writer.Commit();
  return s;
}

}  // namespace common
