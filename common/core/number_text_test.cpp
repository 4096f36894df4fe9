/*
 * Pins down which texts the parsers accept and compares the formatter's output with fixed strings
 * and with snprintf. The parsing tests walk tables of good and bad input, while the bulk
 * formatting test draws its values from a repeatable generator. The last test repeats one
 * formatting and one parse under a locale whose point is a comma.
 */
#include "common/core/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include "common/core/testing/comma_locale.h"

namespace common {
namespace {

TEST(NumberTextTest, ParsesWholeNumbersStrictly) {
  // The last rows sit on the edges of int32_t: 2147483648 is one too many and gives nullopt. The
  // minimum is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"0", 0},         {"42", 42},       {"-42", -42},    {"+42", 42},
      {"", std::nullopt}, {"-", std::nullopt}, {"4 2", std::nullopt}, {" 42", std::nullopt},
      {"42x", std::nullopt}, {"+-4", std::nullopt}, {"2147483647", 2147483647},
      {"2147483648", std::nullopt}, {"-2147483648", -2147483647 - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseInt32(c.text), c.value);
  }
}

TEST(NumberTextTest, AllDigitsTakesAsciiDigitsOnlyAndAtLeastOne) {
  struct Case {
    // A string_view, so that the row with an embedded NUL keeps its length of 2; a C string would
    // end at "1" and pass as digits.
    std::string_view text;
    bool digits;
  } cases[] = {
      {"0", true},   {"0123456789", true}, {"", false},     {"+1", false},
      {"-1", false}, {" 1", false},        {"1 ", false},   {"1.5", false},
      {"\xB2", false},  // superscript two in Latin-1, a digit to some C libraries
      {std::string_view("1\0", 2), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(AllDigits(c.text), c.digits);
  }
}

TEST(NumberTextTest, ParsesDecimalsWithTheGivenSeparator) {
  EXPECT_EQ(ParseDecimal("3.5", '.'), 3.5L);
  EXPECT_EQ(ParseDecimal("3,5", ','), 3.5L);
  EXPECT_EQ(ParseDecimal("-0,25", ','), -0.25L);
  EXPECT_EQ(ParseDecimal("+2", '.'), 2.0L);
  EXPECT_EQ(ParseDecimal("1e3", '.'), 1000.0L);
  EXPECT_EQ(ParseDecimal(".5", '.'), 0.5L);
  // "." has a point but no digit, "1e" an exponent without digits, and "3,5" stops at the comma
  // with text left over.
  for (const char* bad : {"", ".", "3.5.1", "3,5", "inf", "nan", "1e", "x1", "1 "}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseDecimal(bad, '.').has_value());
  }
}

TEST(NumberTextTest, FormatsLikePrintfInTheCLocale) {
  EXPECT_EQ(FormatFixedWidth(7.5L, 10, 8), "7.50000000");
  EXPECT_EQ(FormatFixedWidth(0.5L, 12, 3), "       0.500");
  EXPECT_EQ(FormatFixed(10.05595569069L, 8), "10.05595569");
  EXPECT_EQ(FormatFixed(7.12445L, 6), "7.124450");
  // An exact tie: the fast path declines it and to_chars rounds to the even neighbour, -2.
  EXPECT_EQ(FormatFixed(-1.5L, 0), "-2");
}

TEST(NumberTextTest, FormatsLikePrintfOverManyValues) {
  // The fast path must give printf's digits, ties and signs included.
  uint64_t state = 12345;
  for (int i = 0; i < 200000; ++i) {
    // Unsigned overflow wraps by definition, so the fixed start gives the same values on every
    // run.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 53 bits, so the quotient lies in 0 to 8192 and the value in -4000 to 4192.
    long double value = static_cast<long double>(static_cast<int64_t>(state >> 11)) / (1ll << 40) - 4000.0L;
    // Every third value is a whole number of thousandths from -50 to 49.999, which brings up ties
    // such as 2.5 at 0 decimals.
    if (i % 3 == 0) value = static_cast<long double>(static_cast<int64_t>(state % 100000) - 50000) / 1000.0L;
    for (int decimals : {0, 1, 6, 8}) {
      char expected[64];
      // snprintf follows the process locale, so this comparison needs one whose point is ".".
      std::snprintf(expected, sizeof expected, "%.*Lf", decimals, value);
      ASSERT_EQ(FormatFixed(value, decimals), expected) << static_cast<double>(value);
    }
  }
  // The sign comes from the value, not from the rounded digits, so it stays when they are all
  // zero.
  EXPECT_EQ(FormatFixed(-0.000000001L, 6), "-0.000000");
  EXPECT_EQ(FormatFixed(0.125L, 2), "0.12");  // an exact tie rounds to even
}

TEST(NumberTextTest, IgnoresTheProcessLocale) {
  testing::ScopedCommaLocale comma;
  // Without the comma locale the test would prove nothing: fail, never skip.
  ASSERT_TRUE(comma.ok()) << comma.error();
  EXPECT_EQ(FormatFixed(53.58673053450L, 8), "53.58673053");
  EXPECT_EQ(ParseDecimal("4807.038", '.'), 4807.038L);
}

}  // namespace
}  // namespace common
