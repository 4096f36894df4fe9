#pragma once
// The known word a mistyped one was most likely meant to be, for the "did
// you mean ...?" of an error text. Qt-free.

#include <optional>
#include <span>
#include <string_view>

namespace common {

// The word of `known` closest to `word`, regardless of letter case, when it
// is close enough to be a typo of it: at most one edit (a letter added,
// dropped, changed, or two neighbours swapped) for words of up to four
// letters, two for longer ones. Among equally close words the first in
// `known` wins; one that differs in letter case alone is the nearest.
// nullopt when none is close, or when `word` is one of them as written.
// Cost: the sum of |word| * |known word| over `known`.
std::optional<std::string_view> NearestWord(std::string_view word,
                                            std::span<const std::string_view> known);

}  // namespace common
