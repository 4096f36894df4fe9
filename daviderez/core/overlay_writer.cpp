/*
 * Builds overlay symbols and numbers them along two separate paths. Site and cell symbols go as
 * sections into the INI document current_ points to, so OpenForAppend or SwitchFile must succeed
 * before they are written; SymbolRecount then takes a document out, sets its count and saves it,
 * and so comes after the last symbol for that path. Measurement symbols go straight to stream_,
 * between StartNumberedFile and FinishNumberedFile. Both paths share symbol_number_ and the text
 * buffer symbol_text_, and Release resets the state of both.
 */
#include "daviderez/core/overlay_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "common/core/number_text.h"
#include "common/core/one_line.h"
#include "common/core/text_case.h"
#include "daviderez/core/overlay_format.h"

namespace daviderez {
namespace {

using common::Status;

// 'c' has no case of its own: it gets 2 by the default, as does any other letter.
int CellColour(char cell_letter) {
  switch (cell_letter) {
    case 'a': return 3;
    case 'b': return 4;
    default: return 2;
  }
}

void AppendInt(std::string& out, int64_t value) {
  char digits[16];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

void AppendSectionHeader(std::string& out, int64_t number) {
  out += '[';
  out += kSymbolSectionPrefix;
  AppendInt(out, number);
  out += "]\r\n";
}

// The search begins where this text was added, so commas already in `out` stay. "9,935" becomes
// "9.935"; a second comma is kept, so "1,234,5" becomes "1.234,5".
void AppendFirstCommaToPoint(std::string& out, std::string_view text) {
  const size_t start = out.size();
  common::AppendOneLine(out, text);
  size_t comma = out.find(',', start);
  if (comma != std::string::npos) out[comma] = '.';
}

// printf's "%.6f" of a double, in the C locale.
void AppendFixed6(std::string& out, double value) {
  char digits[400];  // the largest double has 309 digits before the point
  auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
  // A finite double takes at most 317 characters here (sign, 309 digits, point, 6 decimals), so
  // the buffer is large enough and "0" is just a fallback.
  if (error != std::errc()) {
    out += "0";
    return;
  }
  out.append(digits, end);
}

// Builds the key=value lines of a cell-site symbol, each ended by CR LF, in
// a reused text. Coordinates are "%10.8f".
class SymbolLines {
 public:
  // Clears the shared buffer, so lines built earlier in the same buffer must have been written
  // before the next SymbolLines is made.
  explicit SymbolLines(std::string& buffer) : text_(buffer) { text_.clear(); }

  SymbolLines& Add(std::string_view key, std::string_view value) {
    text_ += key;
    text_ += '=';
    common::AppendOneLine(text_, value);
    text_ += "\r\n";
    return *this;
  }
  // A line of the template that holds no outside text, e.g. "Typ=6".
  SymbolLines& Fixed(std::string_view line) {
    text_ += line;
    text_ += "\r\n";
    return *this;
  }
  SymbolLines& Add(std::string_view key, int value) {
    text_ += key;
    text_ += '=';
    AppendInt(text_, value);
    text_ += "\r\n";
    return *this;
  }
  SymbolLines& AddDegrees(std::string_view key, long double value) {
    text_ += key;
    text_ += '=';
    common::AppendFixed(text_, value, 10, 8);
    text_ += "\r\n";
    return *this;
  }
  // A view into the buffer, good until the buffer is next changed.
  std::string_view Text() const { return text_; }

 private:
  std::string& text_;
};

// N of a section named "Symbol N" (any letter case), or 0.
int64_t SymbolNumberOf(std::string_view name) {
  if (name.size() <= kSymbolSectionPrefix.size() ||
      !common::EqualsIgnoringCase(name.substr(0, kSymbolSectionPrefix.size()), kSymbolSectionPrefix))
    return 0;
  int64_t number = 0;
  const char* digits = name.data() + kSymbolSectionPrefix.size();
  auto [end, error] = std::from_chars(digits, name.data() + name.size(), number);
  // The digits must run to the end of the name: "symbol 12" gives 12, "Symbol 10b" gives 0, and so
  // does a number too large for 64 bits.
  return error == std::errc() && end == name.data() + name.size() ? number : 0;
}

}  // namespace

std::string SymbolSectionName(int64_t number) {
  std::string name(kSymbolSectionPrefix);
  name += std::to_string(number);
  return name;
}

OverlayWriter::OverlayWriter() = default;
OverlayWriter::~OverlayWriter() = default;

Status OverlayWriter::OpenForAppend(const std::string& path) {
  // Released before loading, so a failed load leaves the writer holding nothing.
  Release();
  auto document = std::make_unique<common::IniDocument>();
  Status s = common::LoadIniText(*document, path);
  if (!s.ok()) return s;
  // The count must be read before the section that holds it is erased.
  int symbols = document->ReadInteger(kOverlaySection, kSymbolsKey, 0);
  Hold(path, std::move(document));
  if (symbols > 0) EraseOverlaySection();
  // Widened before the addition, since 2147483647 + 1 does not fit an int. Symbols=5 makes 6 the
  // next number.
  symbol_number_ = static_cast<int64_t>(symbols) + 1;
  return Status::Ok();
}

Status OverlayWriter::SwitchFile(const std::string& path) {
  auto held = index_.find(path);
  if (held != index_.end()) {
    // A held document is used again with the symbols added so far; loading the file anew would
    // lose them, as they are not on disk yet.
    current_ = &documents_[held->second];
  } else {
    auto document = std::make_unique<common::IniDocument>();
    Status s = common::LoadIniText(*document, path);
    if (!s.ok()) return s;
    Hold(path, std::move(document));
  }
  EraseOverlaySection();
  // Set anew on every switch, because symbol_number_ is shared by all held documents. The erase
  // comes first so that "Overlay" is not counted: four symbols and one "Overlay" give 5.
  symbol_number_ = static_cast<int64_t>(current_->document->SectionCount()) + 1;
  return Status::Ok();
}

void OverlayWriter::EraseOverlaySection() {
  // Counted, so that switching back to a document that has none left
  // costs no lookup.
  if (current_->overlay_sections == 0) return;
  // Takes one section per call. Where a file had two, the other stays until a later switch or
  // SymbolRecount.
  current_->document->EraseSection(kOverlaySection);
  --current_->overlay_sections;
}

void OverlayWriter::Hold(const std::string& path, std::unique_ptr<common::IniDocument> document) {
  HeldDocument held{path, std::move(document)};
  for (const std::string& name : held.document->SectionNames()) {
    // Scanned once on loading, so that WriteSymbol can mostly compare two numbers and skip the
    // lookup.
    held.highest_symbol = std::max(held.highest_symbol, SymbolNumberOf(name));
    if (common::EqualsIgnoringCase(name, kOverlaySection)) ++held.overlay_sections;
  }
  // The size before push_back is the position the new entry gets. emplace would keep an older
  // entry for the path; both callers come here with the path not yet in index_.
  index_.emplace(path, documents_.size());
  documents_.push_back(std::move(held));
  // A deque leaves its elements in place when it grows at the end, so this pointer stays good as
  // more documents are added.
  current_ = &documents_.back();
}

std::vector<std::string> OverlayWriter::HeldPaths() const {
  std::vector<std::string> paths;
  // SymbolRecount takes the document but leaves the entry, so that the positions in index_ stay
  // right; such entries are passed over here.
  for (const HeldDocument& held : documents_)
    if (held.document) paths.push_back(held.path);
  return paths;
}

void OverlayWriter::WriteSymbol(std::string_view lines) {
  common::IniDocument& document = *current_->document;
  std::string name = SymbolSectionName(symbol_number_);
  // With symbols 1, 2 and 5 and a next number of 3, numbers 3 and 4 are free and used; 5 is taken,
  // so the next symbol becomes 6.
  if (symbol_number_ <= current_->highest_symbol && document.HasSection(name)) {
    // The file's count was lower than the symbols it holds: number on after
    // the highest of them rather than write into an old symbol.
    symbol_number_ = current_->highest_symbol + 1;
    name = SymbolSectionName(symbol_number_);
  }
  // Must include the new symbol, because SwitchFile may later set the number back to one just
  // used. Without this, the check above would be skipped and a second section of the same name
  // appended.
  current_->highest_symbol = std::max(current_->highest_symbol, symbol_number_);
  ++symbol_number_;
  document.AppendSection(name, lines);
}

void OverlayWriter::WriteCellMarker(char cell_letter, const Wgs84Position& position) {
  SymbolLines lines(symbol_text_);
  lines.Fixed("Typ=6").Fixed("Width=8").Fixed("Height=8").Add("Col", CellColour(cell_letter));
  lines.Fixed("Art=1").Fixed("Zoom=2").Fixed("Size=3").Fixed("Area=2");
  lines.AddDegrees("XKoord", position.longitude).AddDegrees("YKoord", position.latitude);
  WriteSymbol(lines.Text());
}

void OverlayWriter::WriteSiteSymbols(std::string_view label_text, std::string_view colour_code,
                                     const Wgs84Position& position) {
  SymbolLines marker(symbol_text_);
  marker.Fixed("Typ=6").Fixed("Width=14").Fixed("Height=14").Add("Col", colour_code);
  marker.Fixed("Art=1").Fixed("Zoom=1").Fixed("Size=101").Fixed("Area=2");
  marker.AddDegrees("XKoord", position.longitude).AddDegrees("YKoord", position.latitude);
  // Written before the label is begun, which clears the same buffer. A site thus takes two symbol
  // numbers.
  WriteSymbol(marker.Text());

  SymbolLines label(symbol_text_);
  label.Fixed("Typ=2").Add("Col", colour_code).Fixed("Area=2").Fixed("Zoom=1");
  label.Fixed("Size=115").Fixed("Font=1").Fixed("Dir=1");
  // Sets the label off to the east and north: a marker at 9.935168, 53.551168 has its label at
  // 9.935368, 53.552168.
  label.AddDegrees("XKoord", position.longitude + 0.0002L);
  label.AddDegrees("YKoord", position.latitude + 0.001L);
  label.Add("Text", label_text);
  WriteSymbol(label.Text());
}

Status OverlayWriter::SymbolRecount(const std::string& path, std::string& warning) {
  warning.clear();
  std::unique_ptr<common::IniDocument> document;
  auto held = index_.find(path);
  if (held != index_.end()) {
    // Released whatever happens: a recount over many files holds one at a time.
    document = std::move(documents_[held->second].document);
    if (current_ == &documents_[held->second]) current_ = nullptr;
  }
  if (!document) {
    document = std::make_unique<common::IniDocument>();
    // Load, not LoadIniText, which refuses such files: here one that is no INI text must end as a
    // warning, so that a recount of many files can go on.
    Status s = document->Load(path);
    if (!s.ok()) return s;
    if (!document->NotIniReason().empty()) {
      warning = "Left unchanged " + path + ": not an INI text file (" +
                document->NotIniReason() + ")";
      return Status::Ok();
    }
  }
  // Every "Overlay" section goes, so that the count is of the other sections
  // and the new one stands at the end even in a file that held two.
  while (document->HasSection(kOverlaySection)) document->EraseSection(kOverlaySection);
  // The count is taken before the new section exists. It covers all other sections, not just
  // symbols: three symbols and a [Notes] section give Symbols=4.
  document->WriteInteger(kOverlaySection, kSymbolsKey, static_cast<int64_t>(document->SectionCount()));
  return document->Save();
}

Status OverlayWriter::StartNumberedFile(const std::string& prefix, int file_number) {
  // If the file before cannot be finished, the new one is not started.
  Status s = FinishNumberedFile();
  if (!s.ok()) return s;
  Release();
  // Has to follow Release, which sets the number to 0.
  symbol_number_ = 1;
  return stream_.Open(NumberedFilePath(prefix, file_number));
}

std::string NumberedFilePath(const std::string& prefix, int file_number) {
  char number[16];
  // At least two digits: 7 gives "07", 123 gives "123".
  std::snprintf(number, sizeof number, "%.2d", file_number);
  return prefix + number + ".ovl";
}

// The measurement symbols are built into one reused text and streamed: a
// track run writes millions of them.
Status OverlayWriter::WriteMeasurementDot(int colour_code, int size,
                                          std::string_view longitude_text,
                                          std::string_view latitude_text) {
  std::string& out = symbol_text_;
  out.clear();
  AppendSectionHeader(out, symbol_number_);
  out += "Typ=6\r\nWidth=";
  AppendInt(out, size);
  out += "\r\nHeight=";
  AppendInt(out, size);
  out += "\r\nCol=";
  AppendInt(out, colour_code);
  out += "\r\nZoom=1\r\nSize=101\r\nArea=2\r\nXKoord=";
  // The digits are copied as text and never pass through a double, so they are not rounded.
  AppendFirstCommaToPoint(out, longitude_text);
  out += "\r\nYKoord=";
  AppendFirstCommaToPoint(out, latitude_text);
  out += "\r\n\r\n";
  ++symbol_number_;
  return stream_.Append(out);
}

Status OverlayWriter::WriteMeasurementLabel(std::string_view label_text, int colour_code,
                                            long double longitude, long double latitude) {
  std::string& out = symbol_text_;
  out.clear();
  AppendSectionHeader(out, symbol_number_);
  out += "Typ=2\r\nGroup=1\r\nCol=";
  AppendInt(out, colour_code);
  out += "\r\nArea=2\r\nZoom=2\r\nSize=115\r\nFont=1\r\nDir=100\r\nXKoord=";
  // The shift is added in double precision, the precision positions are
  // read in.
  AppendFixed6(out, static_cast<double>(longitude) + 0.001);
  out += "\r\nYKoord=";
  // A dot at 9.935168, 53.551168 gets its text at 9.936168, 53.551668.
  AppendFixed6(out, static_cast<double>(latitude) + 0.0005);
  out += "\r\nText=";
  common::AppendOneLine(out, label_text);
  out += "\r\n\r\n";
  ++symbol_number_;
  return stream_.Append(out);
}

Status OverlayWriter::FinishNumberedFile() {
  if (!stream_.is_open()) return Status::Ok();
  // symbol_number_ is the next free number: after symbols 1 and 2 it is 3, and Symbols=2 is
  // written.
  std::string text = "[" + std::string(kOverlaySection) + "]\r\n" + std::string(kSymbolsKey) +
                     "=" + std::to_string(symbol_number_ - 1) + "\r\n\r\n";
  Status s = stream_.Append(text);
  // Commits only once the closing section is in, so no file without its count is put in place.
  if (s.ok()) s = stream_.Commit();
  return s;
}

void OverlayWriter::Release() {
  stream_.Abort();
  documents_.clear();
  index_.clear();
  // documents_.clear() has destroyed what this pointed to.
  current_ = nullptr;
  symbol_number_ = 0;
}

}  // namespace daviderez
