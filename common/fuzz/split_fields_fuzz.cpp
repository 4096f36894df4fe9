// Fuzz target: field splitting.
// Input: byte 0 the options (merge, slot count; the top bits are unused),
// byte 1 the number of delimiter characters that follow, then the
// delimiters, then the text. Properties: the count and the slots agree, no
// field holds a delimiter, merged fields are never empty.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/split_fields.h"
#include "common/core/testing/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t options = data[0];
  const bool merge = options & 1;
  const size_t slot_count = 1 + ((options >> 1) & 15);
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

  return 0;
}
