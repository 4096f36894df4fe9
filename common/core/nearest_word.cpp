/*
 * Scores the candidates against the word with an edit-distance table and keeps the lowest score
 * within a limit set by the word's length.
 */
#include "common/core/nearest_word.h"

#include <algorithm>
#include <vector>

#include "common/core/text_case.h"

namespace common {
namespace {

// Edits from `a` to `b`: insertions, deletions, substitutions and swaps of
// two neighbouring letters (the optimal string alignment distance).
size_t EditDistance(std::string_view a, std::string_view b) {
  const size_t columns = b.size() + 1;
  // Row by row, cell (i, j) holds the distance between the first i letters of `a` and the first j
  // of `b`.
  std::vector<size_t> d((a.size() + 1) * columns);
  auto at = [&](size_t i, size_t j) -> size_t& { return d[i * columns + j]; };
  auto same = [](char x, char y) {
    return FoldCase(static_cast<unsigned char>(x)) == FoldCase(static_cast<unsigned char>(y));
  };
  for (size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1,
                           at(i - 1, j - 1) + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      // "reprot" to "report": at i = j = 5 the crossed letters match, so the cost is at(3, 3) + 1
      // = 1 instead of two substitutions.
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
    }
  }
  return at(a.size(), b.size());
}

}  // namespace

std::optional<std::string_view> NearestWord(std::string_view word,
                                            std::span<const std::string_view> known) {
  const size_t allowed = word.size() <= 4 ? 1 : 2;
  std::optional<std::string_view> nearest;
  // Starting one above the limit lets a single strict comparison both reject distant words and
  // keep the earlier of two equals.
  size_t nearest_distance = allowed + 1;
  for (std::string_view candidate : known) {
    // Compared with case, so "REPORT" goes on to score 0 against "report".
    if (word == candidate) return std::nullopt;
    const size_t distance = EditDistance(word, candidate);
    if (distance < nearest_distance) {
      nearest = candidate;
      nearest_distance = distance;
    }
  }
  return nearest;
}

}  // namespace common
