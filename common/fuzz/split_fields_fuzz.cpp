// Fuzz target: field splitting and line sorting keys.
// Input: byte 0 the options (merge, slot count, key kind, separator), byte 1
// the number of delimiter characters that follow, then the delimiters, then
// the text. Properties: the count and the slots agree, no field holds a
// delimiter, merged fields are never empty; sorted lines are a permutation
// in ascending key order.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/line_sort.h"
#include "common/core/split_fields.h"
#include "common/core/testing/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t options = data[0];
  const bool merge = options & 1;
  const size_t slot_count = 1 + ((options >> 1) & 15);
  const int key_kind = (options >> 5) & 3;  // 3: no kind, an empty key
  const char separator = (options & 0x80) ? ',' : '.';
  const size_t delimiter_count = std::min<size_t>(data[1] & 7, size - 2);
  const std::string_view delimiters(reinterpret_cast<const char*>(data) + 2, delimiter_count);
  const std::string_view text(reinterpret_cast<const char*>(data) + 2 + delimiter_count,
                              size - 2 - delimiter_count);

  const common::DelimiterSet set = common::MakeDelimiterSet(delimiters);
  std::vector<std::string> slots(slot_count, "stale");
  const int count = common::SplitFields(text, slots, merge, set);
  FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) <= slot_count);
  for (size_t i = 0; i < slot_count; ++i) {
    if (i >= static_cast<size_t>(count)) {
      FUZZ_CHECK(slots[i].empty());
      continue;
    }
    if (merge) FUZZ_CHECK(!slots[i].empty());
    // The last slot may hold the rest of the text; every other field is whole.
    if (i + 1 < slot_count) {
      for (char c : slots[i]) FUZZ_CHECK(!set.test(static_cast<unsigned char>(c)));
    }
  }

  // The text's lines, sorted by key.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size() && lines.size() < 64) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> sorted = lines;
  common::SortLines(sorted, 0, static_cast<int>(sorted.size()) - 1, key_kind, separator);
  for (size_t i = 1; i < sorted.size(); ++i) {
    FUZZ_CHECK(common::LineSortKey(sorted[i - 1], key_kind, separator) <=
               common::LineSortKey(sorted[i], key_kind, separator));
  }
  std::sort(lines.begin(), lines.end());
  std::sort(sorted.begin(), sorted.end());
  FUZZ_CHECK(lines == sorted);
  return 0;
}
