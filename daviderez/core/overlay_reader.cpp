#include "daviderez/core/overlay_reader.h"

#include <charconv>
#include <unordered_set>

#include "common/core/ini_document.h"
#include "common/core/ini_file.h"
#include "common/core/number_text.h"
#include "common/core/text_case.h"
#include "daviderez/core/overlay_format.h"

namespace daviderez {
namespace {

using common::Status;

constexpr int32_t kMarkerTyp = 6;
constexpr int32_t kTextTyp = 2;
// Beyond this an exponent cannot belong to a coordinate; it would only make
// a text of that many zeros.
constexpr int64_t kLargestExponent = 400;

// The plain text of a coordinate when it is a number within `limit`.
std::optional<std::string> CoordinateOf(const std::string& value, long double limit) {
  std::optional<std::string> plain = PlainDecimalText(value);
  if (!plain) return std::nullopt;
  std::optional<long double> number = common::ParseDecimal(*plain, '.');
  if (!number || *number < -limit || *number > limit) return std::nullopt;
  return plain;
}

// An overlay to export must be there: what is not cannot be read.
Status OverlayFileWording(const std::string& path, const common::IniFileRefusal& refusal) {
  if (refusal.problem == common::IniFileRefusal::Problem::kNotThere)
    return Status::FileError("Cannot read file", path, refusal.reason);
  return common::OpenFileWording(path, refusal);
}

}  // namespace

std::optional<std::string> PlainDecimalText(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;  // all digits, the point left out
  size_t whole_digits = 0;
  while (i < text.size() && common::IsDigit(text[i])) digits.push_back(text[i++]);
  whole_digits = digits.size();
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && common::IsDigit(text[i])) digits.push_back(text[i++]);
  }
  if (digits.empty()) return std::nullopt;

  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    size_t start = i;
    while (i < text.size() && common::IsDigit(text[i])) {
      exponent = exponent * 10 + (text[i++] - '0');
      if (exponent > kLargestExponent) return std::nullopt;
    }
    if (i == start) return std::nullopt;
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  // Where the point stands among the digits once the exponent is applied.
  int64_t point = static_cast<int64_t>(whole_digits) + exponent;
  if (point < 0) {
    digits.insert(0, static_cast<size_t>(-point), '0');
    point = 0;
  }
  if (point > static_cast<int64_t>(digits.size())) digits.append(point - digits.size(), '0');
  std::string_view whole = std::string_view(digits).substr(0, point);
  std::string_view fraction = std::string_view(digits).substr(point);
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);

  std::string plain;
  if (negative) plain.push_back('-');
  plain += whole.empty() ? std::string_view("0") : whole;
  if (!fraction.empty()) {
    plain.push_back('.');
    plain += fraction;
  }
  return plain;
}

common::StatusOr<OverlayReadCounts> ReadOverlaySymbols(
    const std::string& path, const std::function<Status(const PlacedSymbol&)>& sink) {
  // Refused as a file to change would be: what is no INI text holds no
  // symbols that could be read.
  const common::StatusOr<common::IniDocument> loaded =
      common::LoadRequiredIniFile(path, OverlayFileWording);
  if (!loaded.ok()) return loaded.status();
  const common::IniDocument& document = *loaded;

  // Reading a key finds the last section of a name, so each name is read once.
  std::unordered_set<std::string> seen;
  OverlayReadCounts counts;
  PlacedSymbol symbol;
  for (const std::string& name : document.SectionNames()) {
    if (common::EqualsIgnoringCase(name, kOverlaySection)) continue;
    std::optional<int64_t> number = SymbolNumberOf(name);
    if (!number || !seen.insert(common::FoldedText(name)).second) {
      ++counts.not_symbols;
      continue;
    }
    std::optional<int32_t> typ = common::ParseInt32(document.ReadString(name, "Typ", ""));
    if (typ != kMarkerTyp && typ != kTextTyp) {
      ++counts.other_kinds;
      continue;
    }
    std::optional<std::string> longitude = CoordinateOf(document.ReadString(name, "XKoord", ""), 180);
    std::optional<std::string> latitude = CoordinateOf(document.ReadString(name, "YKoord", ""), 90);
    if (!longitude || !latitude) {
      ++counts.no_position;
      if (counts.no_position_names.size() < OverlayReadCounts::kNamesKept)
        counts.no_position_names.push_back(name);
      continue;
    }

    symbol.number = *number;
    symbol.kind = typ == kMarkerTyp ? SymbolKind::kMarker : SymbolKind::kText;
    symbol.colour_code = common::ParseInt32(document.ReadString(name, "Col", ""));
    // A key's line holds "=", so a value read back as "\n" means no key.
    constexpr std::string_view kMissing = "\n";
    std::string text = document.ReadString(name, "Text", kMissing);
    symbol.text.reset();
    if (text != kMissing) symbol.text = std::move(text);
    symbol.size = common::ParseInt32(
        document.ReadString(name, symbol.kind == SymbolKind::kMarker ? "Width" : "Size", ""));
    symbol.longitude = std::move(*longitude);
    symbol.latitude = std::move(*latitude);
    Status written = sink(symbol);
    if (!written.ok()) return written;
    ++counts.symbols;
  }
  return counts;
}

}  // namespace daviderez
