/*
 * Pins down the colour class rules with tables of named cases: scheme order, values on and beside
 * borders, border ordering, labels, offered codes and hysteresis. Expected colours are written as
 * literal codes, so a change to a scheme's table shows up here as well as a change to the class
 * rule. The hysteresis cases also check the counter, because it carries over from one run to the
 * next.
 */
#include "daviderez/core/colour_classes.h"

#include <gtest/gtest.h>

#include <vector>

namespace daviderez {
namespace {

// Overlay colour codes; 7 is left out because it is not offered.
constexpr int kRed = 1, kGreen = 2, kBlue = 3, kYellow = 4, kBlack = 5, kWhite = 6,
              kMagenta = 8, kCyan = 9, kNone = 0;

// Takes a value all the way to its colour: borders of the source, class 1 to 7, then the scheme's
// colour at index class - 1.
int SchemeColour(int scheme_index, DataSource source, int32_t value) {
  const ColourScheme& scheme = BuiltInSchemes()[scheme_index];
  return scheme.class_colours[ColourClassOf(value, SchemeBorders(scheme, source)) - 1];
}

// The order matters beyond display, since a scheme is chosen by its index in this list.
TEST(ColourClassesTest, BuiltInSchemesInListOrder) {
  std::vector<std::string_view> names;
  for (const ColourScheme& scheme : BuiltInSchemes()) names.push_back(scheme.name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"Kolm, 6dB, 80..50", "Dovra, 6dB, 86..56",
                                                  "Colorful, 10dB, 50..100",
                                                  "only values < -80"}));
}

// A border belongs to the class below it: with the first scheme, 80 is not above B1 = 80 and
// becomes class 2, white, while 81 is class 1, black. Values outside the bar range are classed
// too: -75 lies under B6 and gives class 7, and 127 lies above B1 and gives class 1.
TEST(ColourClassesTest, ValueOnABorderFallsIntoTheNextClass) {
  struct Case {
    const char* name;
    int scheme;
    DataSource source;
    int32_t value;
    int colour;
  } cases[] = {
      {"RxLev at B6", 0, DataSource::kRxLev, 50, kRed},
      {"RxLev just above B6", 0, DataSource::kRxLev, 51, kYellow},
      {"RxLev at B5", 0, DataSource::kRxLev, 56, kYellow},
      {"RxLev at B2", 0, DataSource::kRxLev, 74, kBlue},
      {"RxLev at B1", 0, DataSource::kRxLev, 80, kWhite},
      {"RxLev above B1", 0, DataSource::kRxLev, 81, kBlack},
      {"RxLev negative text", 0, DataSource::kRxLev, -75, kRed},
      {"RxLev other network", 0, DataSource::kRxLev, 127, kBlack},
      {"RxQual worst", 0, DataSource::kRxQual, 7, kBlack},
      {"RxQual at B1", 0, DataSource::kRxQual, 6, kWhite},
      {"RxQual best", 0, DataSource::kRxQual, 0, kRed},
      {"RxQual not a number", 0, DataSource::kRxQual, 8, kBlack},
      {"RxQual other network", 0, DataSource::kRxQual, 127, kBlack},
      {"second scheme at its B6", 1, DataSource::kRxLev, 56, kGreen},
      {"second scheme at its B1", 1, DataSource::kRxLev, 86, kCyan},
      {"second scheme RxQual at B4", 1, DataSource::kRxQual, 3, kRed},
      {"third scheme 10 dB steps", 2, DataSource::kRxLev, 71, kMagenta},
      {"third scheme at B6", 2, DataSource::kRxLev, 50, kGreen},
      {"below -80 only: at 80", 3, DataSource::kRxLev, 80, kNone},
      {"below -80 only: 81", 3, DataSource::kRxLev, 81, kBlue},
      {"below -80 only: 90", 3, DataSource::kRxLev, 90, kBlue},
      {"below -80 only: 91", 3, DataSource::kRxLev, 91, kMagenta},
      {"below -80 only: 100", 3, DataSource::kRxLev, 100, kMagenta},
      {"below -80 only: 101", 3, DataSource::kRxLev, 101, kRed},
      {"below -80 only: strong", 3, DataSource::kRxLev, 40, kNone},
  };
  // The trace adds the case's name to a failure, which the shared line below would not show.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SchemeColour(c.scheme, c.source, c.value), c.colour);
  }
}

// Borders are settled from bar 6 to bar 1, so a large value on the right lifts everything left of
// it: the rising row ends as six times 80. In the row with 60 beside 62, only bar 3 changes, to
// 62. Clamping comes first, so 200 counts as 110 and 0 as 40.
TEST(ColourClassesTest, OrderedBordersRaiseBarsBelowTheirRightNeighbour) {
  struct Case {
    const char* name;
    Borders wanted;
    DataSource source;
    Borders borders;
  } cases[] = {
      {"ordered row kept", {80, 74, 68, 62, 56, 50}, DataSource::kRxLev, {80, 74, 68, 62, 56, 50}},
      {"equal borders kept", {60, 60, 60, 60, 60, 60}, DataSource::kRxLev, {60, 60, 60, 60, 60, 60}},
      {"rising row", {50, 56, 62, 68, 74, 80}, DataSource::kRxLev, {80, 80, 80, 80, 80, 80}},
      {"one bar below its neighbour", {80, 74, 60, 62, 56, 50}, DataSource::kRxLev,
       {80, 74, 62, 62, 56, 50}},
      {"clamped into the RxLev range", {200, 74, 68, 62, 56, 0}, DataSource::kRxLev,
       {110, 74, 68, 62, 56, 40}},
      {"clamped into the RxQual range", {80, 74, 4, 3, -1, -5}, DataSource::kRxQual,
       {7, 7, 4, 3, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OrderedBorders(c.wanted, BorderRangeOf(c.source)), c.borders);
  }
}

// RxLev borders are held as magnitudes and get their minus sign only in the label.
TEST(ColourClassesTest, BorderLabels) {
  EXPECT_EQ(BorderLabelText(80, DataSource::kRxLev), "-80");
  EXPECT_EQ(BorderLabelText(6, DataSource::kRxQual), "6");
}

TEST(ColourClassesTest, OfferedColourCodes) {
  for (int code : {0, 1, 2, 3, 4, 5, 6, 8, 9}) EXPECT_TRUE(IsOfferedColourCode(code)) << code;
  for (int code : {7, 10, -1}) EXPECT_FALSE(IsOfferedColourCode(code)) << code;
}

// With H = 3 the first change comes at the third differing record, where the count reaches 3. The
// count then stays at 3, so the next differing record only resets it to 0 and three more are
// needed, four in all. A count of 2 carried in lets the very first differing record switch. Code 0
// also marks an empty memory, so any colour after it is taken at once.
TEST(ColourClassesTest, HysteresisSequences) {
  constexpr int A = kBlue, B = kYellow, C = kRed;
  struct Case {
    const char* name;
    int length;
    int counter_before;
    std::vector<int> codes;
    std::vector<int> drawn;
    int counter_after;
  } cases[] = {
      {"first switch after H, later after H + 1", 3, 0, {A, A, B, B, B, A, A, A, A},
       {A, A, A, A, B, B, B, B, A}, 3},
      {"kept colour does not reset the count", 3, 0, {A, B, A, B, A, B}, {A, A, A, A, A, B}, 3},
      {"switches to the code that reaches the count", 2, 0, {A, B, C}, {A, A, C}, 2},
      {"H = 0 follows at once", 0, 0, {A, B, A, C}, {A, B, A, C}, 0},
      {"count carried in from an earlier run", 3, 2, {A, B}, {A, B}, 3},
      {"switch away from no colour is immediate", 3, 0, {kNone, B, B}, {kNone, B, B}, 0},
      {"no colour can be switched to", 1, 0, {A, kNone, kNone}, {A, kNone, kNone}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held by reference in the object below, so it must be declared first and is read again after
    // the last code.
    int counter = c.counter_before;
    Hysteresis hysteresis(c.length, counter);
    std::vector<int> drawn;
    for (int code : c.codes) drawn.push_back(hysteresis.Apply(code));
    EXPECT_EQ(drawn, c.drawn);
    // Catches a count left wrong for the next run even when the drawn codes are right.
    EXPECT_EQ(counter, c.counter_after);
  }
}

}  // namespace
}  // namespace daviderez
