#include "common/core/number_text.h"

#include <charconv>
#include <cmath>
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

}  // namespace

std::optional<int32_t> ParseInt32(std::string_view text) { return ParseWhole<int32_t>(text); }

namespace {

// Checks `text` and hands it to from_chars with "." as the point; from_chars
// alone would also take "inf", "nan" and hexadecimal forms.
template <typename Real>
std::optional<Real> ParseDecimalText(std::string_view text, std::string_view points) {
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
    } else if (!point && points.find(c) != std::string_view::npos) {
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
  Real value = 0;
  auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (error != std::errc() || end != normal.data() + normal.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<long double> ParseDecimal(std::string_view text, char decimal_separator) {
  return ParseDecimalText<long double>(text, std::string_view(&decimal_separator, 1));
}

std::optional<double> ParseDecimalAnyPoint(std::string_view text, std::string_view points) {
  return ParseDecimalText<double>(text, points);
}

namespace {

// Writes |value| rounded to `decimals` places from a scaled integer, when
// that is certain to give the correctly rounded digits: the scaled value
// fits in 63 bits and is not within reach of a rounding tie. Otherwise
// returns false and the caller takes the exact (slow) path.
bool FormatFixedFast(long double value, int decimals, std::string& out) {
  static constexpr long double kPowers[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L,
                                            1e5L, 1e6L, 1e7L, 1e8L, 1e9L};
  if (decimals < 0 || decimals > 9 || !(std::fabs(value) < 1e9L)) return false;
  long double scaled = std::fabs(value) * kPowers[decimals];
  long double whole = std::floor(scaled);
  long double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5L) < 1e-6L) return false;
  uint64_t digits = static_cast<uint64_t>(whole) + (fraction > 0.5L ? 1 : 0);
  // Written from the last digit backwards, the point put in on the way.
  char text[40];
  char* const end = text + sizeof text;
  char* p = end;
  for (int i = 0; i < decimals; ++i) {
    *--p = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + digits % 10);
    digits /= 10;
  } while (digits != 0);
  if (std::signbit(value)) *--p = '-';
  out.append(p, end);
  return true;
}

}  // namespace

void AppendFixed(std::string& out, long double value, int width, int decimals) {
  const size_t start = out.size();
  if (!FormatFixedFast(value, decimals, out)) {
    char buffer[std::numeric_limits<long double>::max_exponent10 + 64];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, error == std::errc() ? end : buffer);
  }
  size_t written = out.size() - start;
  if (written < static_cast<size_t>(width)) out.insert(start, width - written, ' ');
}

std::string FormatFixed(long double value, int decimals) {
  std::string text;
  AppendFixed(text, value, 0, decimals);
  return text;
}

std::string FormatFixedWidth(long double value, int width, int decimals) {
  std::string text;
  AppendFixed(text, value, width, decimals);
  return text;
}

}  // namespace common
