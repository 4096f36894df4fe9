/*
 * Builds a bar chart as SVG text, piece by piece. BarChartSvg finds the largest count, has
 * AxisStep choose a round step, and uses that one step both for the lines AppendAxes draws and for
 * the height of the bars, so the two agree. The axes are appended before the bars because SVG
 * paints in document order and the bars must cover the lines.
 */
#include "daviderez/core/report_charts.h"

#include <algorithm>

#include "daviderez/core/export_text.h"
#include "daviderez/core/report_text.h"

namespace daviderez {
namespace {

// The drawing's own units; the page scales it to its width.
constexpr double kWidth = 720, kHeight = 260;
// These margins leave a plot of 648 by 200 units.
constexpr double kLeft = 60, kRight = 12, kTop = 12, kBottom = 48;
constexpr int kTicks = 4;

std::string Attribute(std::string_view name, double value) {
  return " " + std::string(name) + "=\"" + MarkupNumber(value) + "\"";
}

// Code 0 is handled before the lookup; a code ColourOf does not know is filled black.
std::string BarFill(int colour_code) {
  if (colour_code == 0) return " fill=\"none\" stroke=\"#777777\" stroke-dasharray=\"3 2\"";
  const ColourCode* colour = ColourOf(colour_code);
  return " fill=\"" + RgbText(colour != nullptr ? colour->rgb : 0x000000) +
         "\" stroke=\"#1E1E1E\" stroke-width=\"0.6\"";
}

// Only `utf8` is escaped; `anchor` and `extra` go in as markup.
std::string Text(double x, double y, std::string_view anchor, const std::string& utf8,
                 std::string_view extra = {}) {
  return "<text" + Attribute("x", x) + Attribute("y", y) + " text-anchor=\"" + std::string(anchor) +
         "\"" + std::string(extra) + ">" + HtmlText(utf8) + "</text>\n";
}

void AppendAxes(std::string& svg, const BarChart& chart, int64_t step) {
  const double plot_height = kHeight - kTop - kBottom;
  for (int tick = 0; tick <= kTicks; ++tick) {
    // SVG counts y downwards, so tick 0 lies at 212 and tick 4 at 12. Without the cast the integer
    // division would give 0 for ticks 0 to 3.
    const double y = kTop + plot_height * (1.0 - static_cast<double>(tick) / kTicks);
    svg += "<line" + Attribute("x1", kLeft) + Attribute("x2", kWidth - kRight) + Attribute("y1", y) +
           Attribute("y2", y) + " stroke=\"#DDDDDD\"/>\n";
    svg += Text(kLeft - 6, y + 4, "end", std::to_string(step * tick));
  }
  svg += "<line" + Attribute("x1", kLeft) + Attribute("x2", kWidth - kRight) +
         Attribute("y1", kHeight - kBottom) + Attribute("y2", kHeight - kBottom) +
         " stroke=\"#000000\"/>\n";
  svg += Text(kLeft + (kWidth - kLeft - kRight) / 2, kHeight - 6, "middle", chart.x_axis);
  // Turned about its own anchor point, (14, 112), so the text stays in place.
  svg += Text(14, kTop + plot_height / 2, "middle", chart.y_axis,
              " transform=\"rotate(-90 14 " + MarkupNumber(kTop + plot_height / 2) + ")\"");
}

}  // namespace

int64_t AxisStep(int64_t largest, int lines) {
  // With 4 lines and a largest count of 130 the steps 1, 2, 5, 10 and 20 fall short (20 reaches
  // 80) and 50 is returned. The second condition ends the loop before the products can overflow.
  for (int64_t power = 1;; power *= 10)
    for (int64_t step : {1, 2, 5})
      if (step * power * lines >= largest || power > INT64_MAX / 100 / lines) return step * power;
}

std::string BarChartSvg(const BarChart& chart) {
  int64_t largest = 0;
  for (const ChartBar& bar : chart.bars) largest = std::max(largest, bar.count);
  const int64_t step = AxisStep(largest, kTicks);
  const int64_t top = step * kTicks;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + MarkupNumber(kWidth) +
                    " " + MarkupNumber(kHeight) + "\" role=\"img\" aria-label=\"" +
                    HtmlText(chart.caption) + "\" font-family=\"sans-serif\" font-size=\"11\">\n";
  AppendAxes(svg, chart, step);
  const double plot_width = kWidth - kLeft - kRight;
  const double plot_height = kHeight - kTop - kBottom;
  // At least 1, so that a chart without bars does not divide by zero.
  const double slot = plot_width / std::max<size_t>(chart.bars.size(), 1);
  // Narrow slots get no gap: 151 bars have about 4.3 units each and stand side by side.
  const double gap = slot > 6 ? slot * 0.15 : 0;
  for (size_t i = 0; i < chart.bars.size(); ++i) {
    const ChartBar& bar = chart.bars[i];
    const double x = kLeft + slot * static_cast<double>(i);
    // `top` is at least 4, as AxisStep never gives 0. A count of 130 under a top of 200 is 130
    // units high.
    const double height = plot_height * static_cast<double>(bar.count) / static_cast<double>(top);
    if (bar.count > 0) {
      svg += "<rect" + Attribute("x", x + gap / 2) + Attribute("y", kHeight - kBottom - height) +
             Attribute("width", slot - gap) + Attribute("height", height) + BarFill(bar.colour_code) +
             "><title>" + HtmlText(bar.title) + "</title></rect>\n";
    }
    if (!bar.label.empty()) svg += Text(x + slot / 2, kHeight - kBottom + 14, "middle", bar.label);
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace daviderez
