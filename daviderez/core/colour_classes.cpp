#include "daviderez/core/colour_classes.h"

#include <algorithm>

namespace daviderez {
namespace {

constexpr Borders kQualityBorders = {6, 5, 4, 3, 2, 1};

constexpr ColourScheme kSchemes[] = {
    // black, white, blue, cyan, green, yellow, red
    {"Kolm, 6dB, 80..50", {80, 74, 68, 62, 56, 50}, kQualityBorders, {5, 6, 3, 9, 2, 4, 1}},
    // black, cyan, blue, magenta, red, yellow, green
    {"Dovra, 6dB, 86..56", {86, 80, 74, 68, 62, 56}, kQualityBorders, {5, 9, 3, 8, 1, 4, 2}},
    {"Colorful, 10dB, 50..100", {100, 90, 80, 70, 60, 50}, kQualityBorders, {5, 9, 3, 8, 1, 4, 2}},
    // red, magenta, blue, then nothing: only levels below -80 dBm are drawn
    {"only values < -80", {100, 90, 80, 70, 60, 50}, kQualityBorders, {1, 8, 3, 0, 0, 0, 0}},
};

}  // namespace

std::string_view DataSourceName(DataSource source) {
  switch (source) {
    case DataSource::kRxLev: return "RxLev";
    case DataSource::kRxQual: return "RxQual";
    case DataSource::kTimingAdvance: return "TAdv";
  }
  return "";
}

BorderRange BorderRangeOf(DataSource source) {
  switch (source) {
    case DataSource::kRxQual: return {0, 7};
    case DataSource::kTimingAdvance: return {0, 63};
    case DataSource::kRxLev: break;
  }
  return {40, 110};
}

std::span<const ColourScheme> BuiltInSchemes() { return kSchemes; }

const Borders& SchemeBorders(const ColourScheme& scheme, DataSource source) {
  return source == DataSource::kRxQual ? scheme.rxqual_borders : scheme.rxlev_borders;
}

bool IsOfferedColourCode(int code) {
  return std::find(kOfferedColourCodes.begin(), kOfferedColourCodes.end(), code) !=
         kOfferedColourCodes.end();
}

int ColourClassOf(int32_t value, const Borders& borders) {
  for (int k = 6; k >= 1; --k)
    if (value <= borders[k - 1]) return k + 1;
  return 1;
}

Borders OrderedBorders(const Borders& wanted, BorderRange range) {
  // Setting bar k raises every bar left of it that lies below; the bars to
  // its right are set already, so bar k ends at the largest of its own value
  // and those to its right.
  Borders result{};
  int32_t floor = range.minimum;
  for (int k = 5; k >= 0; --k) {
    int32_t value = std::clamp<int32_t>(wanted[k], range.minimum, range.maximum);
    floor = std::max(floor, value);
    result[k] = floor;
  }
  return result;
}

std::string BorderLabelText(int32_t border, DataSource source) {
  const std::string text = std::to_string(border);
  return source == DataSource::kRxLev ? "-" + text : text;
}

int Hysteresis::Apply(int code) {
  if (remembered_ == 0) remembered_ = code;
  if (code != remembered_) {
    if (changes_ >= length_) {
      changes_ = 0;
    } else {
      ++changes_;
    }
  }
  if (changes_ < length_) return remembered_;
  remembered_ = code;
  return code;
}

}  // namespace daviderez
