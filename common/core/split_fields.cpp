/*
 * Splits text in one pass, copying each field into its slot when a delimiter or the end of the
 * text closes it. For ",a,,b" the fields are "", "a", "", "b", or with merging just "a", "b".
 */
#include "common/core/split_fields.h"

namespace common {

DelimiterSet MakeDelimiterSet(std::string_view chars) {
  DelimiterSet set;
  for (char c : chars) set.set(static_cast<unsigned char>(c));
  return set;
}

int SplitFields(std::string_view text, std::span<std::string> slots, bool merge,
                const DelimiterSet& delimiters) {
  const size_t highest = slots.size() - 1;
  size_t n = 0;
  size_t start = 0;  // index where the current field begins
  size_t length = 0;
  bool skipping = merge;

  // `text` must not view a slot's contents, since slots change while it is still being read.
  slots[0].clear();
  for (size_t p = 0; p < text.size(); ++p) {
    if (!delimiters.test(static_cast<unsigned char>(text[p]))) {
      ++length;
      skipping = false;
      continue;
    }
    if (!skipping) {
      slots[n].assign(text.substr(start, length));
      ++n;
      if (n > highest) return static_cast<int>(n);
      slots[n].clear();
    }
    if (merge) skipping = true;
    start = p + 1;
    length = 0;
  }
  // A delimiter at the very end leaves length 0, so "a," gives one field.
  if (length > 0) {
    slots[n].assign(text.substr(start, length));
    ++n;
  }
  for (size_t i = n; i <= highest; ++i) slots[i].clear();
  return static_cast<int>(n);
}

}  // namespace common
