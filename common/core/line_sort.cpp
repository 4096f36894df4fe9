#include "common/core/line_sort.h"

#include <cstdint>
#include <utility>

#include "common/core/number_text.h"

namespace common {
namespace {

// "000000000" / "-000000005": at least nine digits, then the sign in front.
std::string ZeroPadded(int64_t value, int digits) {
  std::string magnitude = std::to_string(value < 0 ? -static_cast<uint64_t>(value)
                                                   : static_cast<uint64_t>(value));
  if (magnitude.size() < static_cast<size_t>(digits))
    magnitude.insert(0, digits - magnitude.size(), '0');
  return value < 0 ? "-" + magnitude : magnitude;
}

std::string IntegerKey(std::string_view line) {
  return ZeroPadded(ParseInt32Or(TrimControl(line), 0), 9);
}

std::string DecimalKey(std::string_view line, char decimal_separator) {
  std::string_view text = TrimControl(line);
  auto value = ParseDecimal(text, decimal_separator);
  if (!value) return "0.00";
  // Format "000000000.000000": the integer part padded to nine digits.
  std::string fixed = FormatFixed(*value, 6);
  bool negative = !fixed.empty() && fixed[0] == '-';
  if (negative) fixed.erase(0, 1);
  size_t point = fixed.find('.');
  if (point < 9) fixed.insert(0, 9 - point, '0');
  fixed[fixed.find('.')] = decimal_separator;
  return negative ? "-" + fixed : fixed;
}

// The quicksort over keys computed once per line; every exchange moves the
// line together with its key.
void SortKeyed(std::vector<std::string>& keys, std::vector<std::string>& lines, int first,
               int last, int offset) {
  while (first < last) {
    const std::string pivot = keys[(first + last) / 2 - offset];
    int i = first;
    int j = last;
    do {
      while (std::string_view(keys[i - offset]) < std::string_view(pivot)) ++i;
      while (std::string_view(pivot) < std::string_view(keys[j - offset])) --j;
      if (i <= j) {
        std::swap(keys[i - offset], keys[j - offset]);
        std::swap(lines[i], lines[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    // Recurse into the smaller part and loop on the larger one, so that the
    // stack stays shallow on sorted or adversarial input. The two parts are
    // disjoint, so the order in which they are sorted does not matter.
    if (j - first < last - i) {
      if (first < j) SortKeyed(keys, lines, first, j, offset);
      first = i;
    } else {
      if (i < last) SortKeyed(keys, lines, i, last, offset);
      last = j;
    }
  }
}

}  // namespace

std::string LineSortKey(std::string_view line, int key_kind, char decimal_separator) {
  switch (key_kind) {
    case kKeyText:
      return std::string(line);
    case kKeyInteger:
      return IntegerKey(line);
    case kKeyDecimal:
      return DecimalKey(line, decimal_separator);
    default:
      return std::string();
  }
}

void SortLines(std::vector<std::string>& lines, int first, int last, int key_kind,
               char decimal_separator) {
  if (last <= first) return;
  std::vector<std::string> keys;
  keys.reserve(last - first + 1);
  for (int i = first; i <= last; ++i)
    keys.push_back(LineSortKey(lines[i], key_kind, decimal_separator));
  SortKeyed(keys, lines, first, last, first);
}

}  // namespace common
