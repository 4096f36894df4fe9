#pragma once
// Colour classes of the track overlay: six borders cut the range of the
// measured value into seven classes, each drawn in one overlay colour code
// (0 draws nothing). Also the built-in colour schemes, the order rule of the
// window's border bars, and the hysteresis that keeps a track's colour from
// flickering between neighbouring classes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace daviderez {

// Which field of a measurement becomes its measured value.
enum class DataSource { kRxLev, kRxQual, kTimingAdvance };

// The name a data source is shown by in summaries, reports and pictures:
// "RxLev", "RxQual" or "TAdv".
std::string_view DataSourceName(DataSource source);

// The values the border bars can take for a data source. The timing advance
// has a range but no scheme borders; nothing lets a user choose it.
struct BorderRange {
  int minimum;
  int maximum;
};
BorderRange BorderRangeOf(DataSource source);

// B1 >= B2 >= ... >= B6; class 1 lies above B1, class 7 at or below B6.
using Borders = std::array<int32_t, 6>;
// The colour code of class 1 to class 7.
using ClassColours = std::array<int, 7>;

// A built-in scheme, as listed in the scheme drop-down.
struct ColourScheme {
  std::string_view name;
  Borders rxlev_borders;
  Borders rxqual_borders;
  ClassColours class_colours;
};
// The four schemes, in list order.
std::span<const ColourScheme> BuiltInSchemes();
// The scheme's borders for `source`; RxLev borders for any other source.
const Borders& SchemeBorders(const ColourScheme& scheme, DataSource source);

// The colour codes a user can give a class, in popup order: 1-6, 8, 9, 0.
// Code 7 is never offered.
inline constexpr std::array<int, 9> kOfferedColourCodes = {1, 2, 3, 4, 5, 6, 8, 9, 0};
bool IsOfferedColourCode(int code);

// The class 1..7 of `value`: the first k (from 6 down to 1) with value <= Bk
// gives class k + 1; a value above B1 is class 1.
int ColourClassOf(int32_t value, const Borders& borders);

// The borders the six bars end up with when they are set to `wanted` one
// by one from bar 6 to bar 1, as a scheme is applied: each value is clamped
// into `range`, and a bar below its right neighbour is raised to it. The
// result is ordered and depends on `wanted` alone.
Borders OrderedBorders(const Borders& wanted, BorderRange range);

// The text under a border bar: "-80" for RxLev, "6" otherwise.
std::string BorderLabelText(int32_t border, DataSource source);

// Hysteresis over a run's colour codes. The remembered colour belongs to one
// run; the change counter is passed in and outlives runs, so a run starts
// with the count the previous run left. `length` is H, 0 to 10.
// The counter must outlive this object. Not thread-safe.
class Hysteresis {
 public:
  Hysteresis(int length, int& change_counter) : length_(length), changes_(change_counter) {}

  // The code to draw for a record whose class has code `code`: the kept
  // colour until `length` differing records have been counted, then `code`.
  int Apply(int code);

  int remembered() const { return remembered_; }

 private:
  int length_;
  int& changes_;
  int remembered_ = 0;
};

}  // namespace daviderez
