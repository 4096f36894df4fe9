#pragma once
// Bar charts of a report page as inline SVG: no script, no outside file, the
// same in every browser and on paper. Bars stand in their colour class's
// overlay colour with a dark rim (so white shows on white); a class that is
// not drawn shows as a dashed outline.

#include <cstdint>
#include <string>
#include <vector>

namespace daviderez {

struct ChartBar {
  std::string label;  // under the bar (UTF-8); empty: none
  int64_t count = 0;
  int colour_code = 0;  // overlay colour (overlay_format.h); 0: not drawn
  std::string title;    // shown when pointed at (UTF-8)
};

struct BarChart {
  std::string caption;  // what the chart shows, for readers that cannot see it
  std::string x_axis;   // "RxLev (dBm)"
  std::string y_axis;   // "records"
  std::vector<ChartBar> bars;
};

// The chart as one <svg> element, scaling to the page's width. Texts are
// escaped; numbers in the markup are written with ".".
std::string BarChartSvg(const BarChart& chart);

// The step between the lines of a count axis with `lines` steps up to its
// top: the smallest 1, 2 or 5 times a power of ten whose `lines` steps
// reach `largest`; 1 for 0. REQUIRES: lines >= 1.
int64_t AxisStep(int64_t largest, int lines);

}  // namespace daviderez
