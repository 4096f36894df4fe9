#include "daviderez/core/overlay_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace daviderez {
namespace {

// The reader counts a section as a symbol by this number and the appending
// writer numbers on from the highest one, so both must read it alike.
TEST(SymbolNumberOfTest, TakesThePrefixInAnyCaseAndDigitsOnly) {
  struct Case {
    std::string section;
    std::optional<int64_t> number;
  } cases[] = {
      {"Symbol 12", 12},
      {"symbol 3", 3},
      {"SYMBOL 007", 7},
      {"Symbol 0", 0},
      {"Symbol 9223372036854775807", INT64_MAX},
      {"Symbol 9223372036854775808", std::nullopt},  // past int64_t
      {"Symbol -3", std::nullopt},                   // the format numbers from 1
      {"Symbol +3", std::nullopt},
      {"Symbol  3", std::nullopt},
      {"Symbol 3 ", std::nullopt},
      {"Symbol 3a", std::nullopt},
      {"Symbol ", std::nullopt},
      {"Symbol", std::nullopt},
      {"Symbols 3", std::nullopt},
      {"Overlay", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_EQ(SymbolNumberOf(c.section), c.number);
  }
}

TEST(SymbolNumberOfTest, ReadsBackEveryNameTheWriterGives) {
  for (int64_t number : {int64_t{1}, int64_t{42}, INT64_MAX}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(SymbolNumberOf(SymbolSectionName(number)), number);
  }
}

}  // namespace
}  // namespace daviderez
