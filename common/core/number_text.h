#pragma once
// Locale-free reading and writing of numbers in 8-bit text.
//
// Every routine here gives the same result whatever the process locale is:
// overlay files always use ".", and the C library's number routines follow
// the locale once a Qt application object exists.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// `text` without characters of code 0 to 32 at either end.
inline std::string_view TrimControl(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

// True for the ASCII digits "0" to "9" only, whatever the locale.
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when `text` is one or more ASCII digits and nothing else.
inline bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

// A whole decimal number: optional "+" or "-", then digits only, in the
// 32-bit range. Anything else is nullopt.
std::optional<int32_t> ParseInt32(std::string_view text);
inline int32_t ParseInt32Or(std::string_view text, int32_t fallback) {
  return ParseInt32(text).value_or(fallback);
}

// A decimal number written with `decimal_separator` as its point: optional
// sign, digits with at most one separator, optional exponent. Anything else
// (empty text, letters, a second separator, "inf") is nullopt.
std::optional<long double> ParseDecimal(std::string_view text, char decimal_separator);

// The same with any one character of `points` as the decimal point (at most
// one point in all), read straight into a double.
std::optional<double> ParseDecimalAnyPoint(std::string_view text, std::string_view points);

// Fixed-point with `decimals` digits after ".", rounded to nearest, as
// printf's "%.Nf" writes it in the C locale.
std::string FormatFixed(long double value, int decimals);

// Appends FormatFixedWidth(value, width, decimals) to `out`.
void AppendFixed(std::string& out, long double value, int width, int decimals);

// As FormatFixed, right-aligned with blanks in a field of at least `width`
// characters: printf's "%W.Nf".
std::string FormatFixedWidth(long double value, int width, int decimals);

}  // namespace common
