#include "common/core/number_text.h"

#include <charconv>
#include <limits>

namespace common {
namespace {

template <typename Int>
std::optional<Int> ParseWhole(std::string_view text) {
  // from_chars takes a "-" but no "+"; "+-5" must not pass.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  Int value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view TrimControl(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

std::optional<int32_t> ParseInt32(std::string_view text) { return ParseWhole<int32_t>(text); }
std::optional<int64_t> ParseInt64(std::string_view text) { return ParseWhole<int64_t>(text); }

std::optional<long double> ParseDecimal(std::string_view text, char decimal_separator) {
  // Copy into the form from_chars reads: "." as the point, no "+" sign.
  std::string normal;
  normal.reserve(text.size());
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') normal.push_back('-');
    ++i;
  }
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (IsDigit(c)) {
      digits = true;
      normal.push_back(c);
    } else if (c == decimal_separator && !point) {
      point = true;
      normal.push_back('.');
    } else {
      break;
    }
  }
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    normal.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal.push_back(text[i++]);
    size_t exponent_start = i;
    while (i < text.size() && IsDigit(text[i])) normal.push_back(text[i++]);
    if (i == exponent_start) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  long double value = 0;
  auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (error != std::errc() || end != normal.data() + normal.size()) return std::nullopt;
  return value;
}

std::string FormatFixed(long double value, int decimals) {
  char buffer[std::numeric_limits<long double>::max_exponent10 + 64];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

std::string FormatFixedWidth(long double value, int width, int decimals) {
  std::string text = FormatFixed(value, decimals);
  if (text.size() < static_cast<size_t>(width)) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace common
