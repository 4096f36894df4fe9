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

// The document is a list of sections in file order, each its saved text, and
// an index from the hash of the case-folded name to the last live section
// whose name has that hash. Those sections form a stack: the index holds the
// top, each section the one below it (Section::below). Appending pushes; a
// lookup walks down the stack to the first section of its name, and erasing,
// which only ever removes the section a lookup finds, unlinks it there. As
// two names almost never share a hash, the walk almost always ends at the
// top, so every lookup and change takes constant time. Keying on the hash
// rather than on a folded copy of the name keeps the index small.

namespace common {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool IsSectionHeader(std::string_view trimmed_line) {
  return trimmed_line.size() >= 2 && trimmed_line.front() == '[' && trimmed_line.back() == ']';
}

// Appends "[name]" CR LF to `text`, the name made one line (one_line.h).
void AppendHeader(std::string& text, std::string_view name) {
  text += '[';
  AppendOneLine(text, name);
  text += ']';
  text += kLineEnd;
}

// Where the last line of `key` stands in a section's lines: from `begin` to
// `end` (past its CR LF), its value from `value_begin`. `begin` is npos when
// no line has that key.
struct KeyLine {
  size_t begin = std::string_view::npos;
  size_t end = 0;
  size_t value_begin = 0;

  std::string_view Value(std::string_view lines) const {
    return lines.substr(value_begin, end - kLineEnd.size() - value_begin);
  }
};

KeyLine FindKey(std::string_view lines, std::string_view key) {
  KeyLine found;
  size_t begin = 0;
  while (begin < lines.size()) {
    const size_t cr = lines.find('\r', begin);
    const std::string_view line = lines.substr(begin, cr - begin);
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos && EqualsIgnoringCase(line.substr(0, eq), key)) {
      found.begin = begin;
      found.end = cr + kLineEnd.size();
      found.value_begin = begin + eq + 1;
    }
    begin = cr + kLineEnd.size();
  }
  return found;
}

// Turns the lines of a file into section texts, handing each finished one
// to `sink(text, name_size)`; `text` is only valid during the call.
template <typename Sink>
class SectionParser {
 public:
  explicit SectionParser(Sink sink) : sink_(std::move(sink)) {}

  // One line as the LineReader gives it: a lone CR inside it ends a line
  // too, as a CR LF or LF does.
  void Line(std::string_view line) {
    if (line.find('\0') != std::string_view::npos) holds_nul_ = true;
    for (size_t cr; (cr = line.find('\r')) != std::string_view::npos; line.remove_prefix(cr + 1))
      OneLine(line.substr(0, cr));
    OneLine(line);
  }

  // Hands on the last section.
  void Finish() { FinishSection(); }

  bool holds_nul() const { return holds_nul_; }
  // Some line other than a comment stood before the first section.
  bool text_before_sections() const { return text_before_sections_; }

 private:
  void OneLine(std::string_view raw) {
    const std::string_view line = TrimControl(raw);
    if (line.empty() || line.front() == ';') return;
    if (IsSectionHeader(line)) {
      FinishSection();
      const std::string_view name = TrimControl(line.substr(1, line.size() - 2));
      text_.clear();  // keeps the capacity earlier sections grew
      AppendHeader(text_, name);
      name_size_ = name.size();
      in_section_ = true;
      return;
    }
    if (!in_section_) {
      text_before_sections_ = true;
      return;
    }
    // "key = value" is kept as "key=value"; a line without "=" as it is.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      text_ += line;
    } else {
      const std::string_view key = TrimControl(line.substr(0, eq));
      const std::string_view value = TrimControl(line.substr(eq + 1));
      if (key.size() + 1 + value.size() == line.size()) {
        text_ += line;  // "key=value" already, as most lines are
      } else {
        text_ += key;
        text_ += '=';
        text_ += value;
      }
    }
    text_ += kLineEnd;
  }

  void FinishSection() {
    if (!in_section_) return;
    text_ += kLineEnd;
    sink_(text_, name_size_);
    in_section_ = false;
  }

  Sink sink_;
  std::string text_;  // the section being read, as it will be saved
  size_t name_size_ = 0;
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

std::string_view IniDocument::Section::Lines() const {
  const size_t begin = 1 + name_size + 1 + kLineEnd.size();
  return std::string_view(text).substr(begin, text.size() - begin - kLineEnd.size());
}

IniDocument::IniDocument(std::string path) : path_(std::move(path)) {}
IniDocument::~IniDocument() = default;
IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;

void IniDocument::Clear() {
  sections_.clear();
  index_.Clear();
  live_sections_ = 0;
  not_ini_reason_.clear();
}

uint32_t IniDocument::Find(std::string_view name) const {
  const uint32_t* top = index_.Find(NameHash(name));
  if (top == nullptr) return kNoSection;
  for (uint32_t position = *top; position != kNoSection; position = sections_[position].below)
    if (EqualsIgnoringCase(sections_[position].Name(), name)) return position;
  return kNoSection;
}

void IniDocument::Add(std::string text, size_t name_size) {
  sections_.push_back({std::move(text), static_cast<uint32_t>(name_size), kNoSection});
  ++live_sections_;
  Index(static_cast<uint32_t>(sections_.size() - 1));
}

void IniDocument::Index(uint32_t position) {
  uint32_t& top = index_.FindOrAdd(NameHash(sections_[position].Name()), kNoSection);
  sections_[position].below = top;
  top = position;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(live_sections_);
  for (const Section& section : sections_)
    if (!section.text.empty()) names.emplace_back(section.Name());
  return names;
}

bool IniDocument::HasSection(std::string_view section) const { return Find(section) != kNoSection; }

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
  const uint32_t position = Find(section);
  if (position == kNoSection) return std::string(fallback);
  const std::string_view lines = sections_[position].Lines();
  const KeyLine line = FindKey(lines, key);
  if (line.begin == std::string_view::npos) return std::string(fallback);
  return std::string(line.Value(lines));
}

int32_t IniDocument::ReadInteger(std::string_view section, std::string_view key,
                                 int32_t fallback) const {
  const uint32_t position = Find(section);
  if (position == kNoSection) return fallback;
  const std::string_view lines = sections_[position].Lines();
  const KeyLine line = FindKey(lines, key);
  if (line.begin == std::string_view::npos) return fallback;
  return ParseInt32Or(line.Value(lines), fallback);
}

void IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  std::string line;
  AppendOneLine(line, key);
  line += '=';
  AppendOneLine(line, value);
  line += kLineEnd;

  const uint32_t position = Find(section);
  if (position == kNoSection) {
    std::string text;
    AppendHeader(text, section);
    text += line;
    text += kLineEnd;
    Add(std::move(text), section.size());
    return;
  }
  Section& found = sections_[position];
  const KeyLine at = FindKey(found.Lines(), key);
  if (at.begin == std::string_view::npos) {
    found.text.insert(found.text.size() - kLineEnd.size(), line);
  } else {
    const size_t lines_begin = found.Lines().data() - found.text.data();
    found.text.replace(lines_begin + at.begin, at.end - at.begin, line);
  }
}

void IniDocument::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniDocument::AppendSection(std::string_view section, std::string_view lines) {
  std::string text;
  text.reserve(section.size() + 2 + kLineEnd.size() + lines.size() + kLineEnd.size());
  AppendHeader(text, section);
  text += lines;
  text += kLineEnd;
  Add(std::move(text), section.size());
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
  erased.text = std::string();  // gives back its memory
  --live_sections_;
  return true;
}

Status IniDocument::Load(const std::string& path) {
  path_ = path;
  Clear();
  if (path.empty()) return Status::Ok();
  std::unique_ptr<ByteSource> file;
  Status opened = OpenFileToRead(path, file);
  if (!opened.ok() || file == nullptr) return opened;

  // Without a limit on lines: one dropped for its length would be lost by
  // the next save.
  LineReader reader(std::move(file), path, LineReader::kNoLineLimit);
  // Each text is copied to a string of its own size: the parser's grows
  // by doubling.
  SectionParser parser([this](std::string_view text, size_t name_size) {
    sections_.push_back({std::string(text), static_cast<uint32_t>(name_size), kNoSection});
  });
  std::string_view line;
  while (reader.ReadLine(line)) parser.Line(line);
  if (!reader.status().ok()) {
    Clear();
    return reader.status();
  }
  parser.Finish();
  // Indexed once all are read: the index is then sized once, for them all.
  live_sections_ = sections_.size();
  index_.Reserve(sections_.size());
  for (uint32_t position = 0; position < sections_.size(); ++position) Index(position);
  if (parser.holds_nul()) {
    not_ini_reason_ = "it holds a NUL byte";
  } else if (live_sections_ == 0 && parser.text_before_sections()) {
    not_ini_reason_ = "it holds text but no section";
  }
  return Status::Ok();
}

Status IniDocument::Save() {
  AtomicFileWriter writer;
  Status s = writer.Open(path_);
  for (const Section& section : sections_) {
    if (!s.ok()) break;
    s = writer.Append(section.text);  // an erased one is empty
  }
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
