/*
 * Runs NearestWord over a table of typos and compares the suggestion, or its absence, with the
 * expected one.
 */
#include "common/core/nearest_word.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace common {
namespace {

TEST(NearestWordTest, NamesTheKnownWordATypoWasMeantToBe) {
  constexpr std::string_view kCommands[] = {"sites", "check", "track", "report", "export"};
  constexpr std::string_view kKeys[] = {"port", "device", "baud", "ipport", "jsonport"};
  struct Case {
    const char* name;
    std::string_view word;
    // Views one of the arrays above, which must outlive the table.
    std::span<const std::string_view> known;
    std::optional<std::string_view> nearest;
  };
  // The limits show in the short rows: "prt" has three letters, so one edit is allowed and "port"
  // needs just that. "exprot2" has seven, so a swap plus a dropped "2" still reaches "export". The
  // empty word may differ by one edit, but the shortest key is four away.
  const Case cases[] = {
      {"two letters swapped", "reprot", kCommands, "report"},
      {"a letter dropped", "trak", kCommands, "track"},
      {"a letter added", "sitess", kCommands, "sites"},
      {"a letter changed", "chack", kCommands, "check"},
      {"letter case alone", "REPORT", kCommands, "report"},
      {"case and a swap", "Reprot", kCommands, "report"},
      {"two edits in a long word", "exprot2", kCommands, "export"},
      {"a swapped key", "ipprot", kKeys, "ipport"},
      {"a short word: one edit", "prt", kKeys, "port"},
      {"a short word: two edits are too many", "bx", kKeys, std::nullopt},
      {"far from all", "overlay", kCommands, std::nullopt},
      {"the word itself", "track", kCommands, std::nullopt},
      {"the nearer of two close ones", "jsonprt", kKeys, "jsonport"},
      {"empty", "", kKeys, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NearestWord(c.word, c.known), c.nearest);
  }
}

}  // namespace
}  // namespace common
