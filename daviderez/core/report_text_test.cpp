/*
 * Checks the helpers that write report texts, and the axis step and SVG bars of the charts,
 * against results worked out by hand. Many cases sit on a border: a rounding step, zero, the
 * change from metres to kilometres, a byte above 0x7F. The tests share no variables; the one that
 * needs another process locale sets it through a scoped object.
 */
#include "daviderez/core/report_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "common/core/testing/comma_locale.h"
#include "daviderez/core/report_charts.h"

namespace daviderez {
namespace {

TEST(ReportTextTest, NumbersInRunningTextTakeTheGivenPoint) {
  // In the position cases longitude comes first in the braces and second in the text. 12345.6 m is
  // 12.3456 km, hence "12,35".
  struct Case {
    std::string got, expected;
  } cases[] = {
      {DecimalText(86.14, 1, '.'), "86.1"},
      {DecimalText(86.15, 1, ','), "86,2"},  // 86.15 is just above in binary
      {DecimalText(-0.04, 1, '.'), "0.0"},   // no negative zero
      {DecimalText(12, 0, ','), "12"},
      {ShareText(861, 1000, '.'), "86.1\u00A0%"},
      {ShareText(861, 1000, ','), "86,1\u00A0%"},
      {ShareText(0, 0, '.'), "\u2013"},  // nothing to share: a dash, not nan
      {ShareText(5, 0, '.'), "\u2013"},
      {DistanceText(412.4, '.'), "412\u00A0m"},
      {DistanceText(9999.4, '.'), "9999\u00A0m"},
      {DistanceText(12345.6, ','), "12,35\u00A0km"},
      {PositionText({9.935168, 53.551168}, '.'), "53.551168 N, 9.935168 E"},
      {PositionText({-70.5, -33.25}, ','), "33,250000 S, 70,500000 W"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(ReportTextTest, MarkupNumbersIgnoreTheProcessLocale) {
  // Whatever the C library's locale says, markup keeps ".".
  common::testing::ScopedCommaLocale comma(LC_NUMERIC);
  // If the locale could not be set, the checks below would prove nothing, so the test ends here.
  ASSERT_TRUE(comma.ok()) << comma.error();
  EXPECT_EQ(MarkupNumber(12.5), "12.5");
  EXPECT_EQ(MarkupNumber(3), "3");
  EXPECT_EQ(MarkupNumber(-0.254), "-0.25");
  EXPECT_EQ(MarkupNumber(0.001), "0");
  EXPECT_EQ(DecimalText(1.5, 1, '.'), "1.5");
}

TEST(ReportTextTest, TextsFromOutsideAreEscaped) {
  EXPECT_EQ(HtmlText("<script>alert(\"x\" & 'y')</script>"),
            "&lt;script&gt;alert(&quot;x&quot; &amp; &apos;y&apos;)&lt;/script&gt;");
  // The length is given because a plain literal would end at the NUL.
  EXPECT_EQ(HtmlText(std::string("a\0b\x1b", 4)), "a\uFFFDb\uFFFD");
  // The literal is split before "e", which would otherwise be read as a further hex digit of the
  // escape.
  EXPECT_EQ(LogHtml("Stra\xDF" "e <1>"), "Stra\u00DFe &lt;1&gt;");
  EXPECT_EQ(FileNameHtml("m\u00FCnchen.log"), "m\u00FCnchen.log");  // UTF-8 kept
  EXPECT_EQ(FileNameHtml("m\xFCnchen&.log"), "m\u00FCnchen&amp;.log");  // Latin-1 read as such
}

TEST(ReportTextTest, Base64OfTheStandardsVectors) {
  // Lengths 0 to 6 go through both kinds of padding twice. The last case has bytes above 0x7F and
  // reaches the digits "/" and "+".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\x00\xFF\xFE", 3), "AP/+"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Base64Text(bytes), text) << text;
}

TEST(ReportChartsTest, AxisStepsAreRound) {
  // The expected steps are 1, 2 or 5 times a power of ten, the smallest whose fourfold reaches the
  // largest value: 4 times 20 is 80, too little for 86, so the step is 50.
  const struct {
    int64_t largest;
    int64_t step;
  } cases[] = {{0, 1}, {1, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 5}, {20, 5}, {21, 10},
               {86, 50}, {1000000, 500000}, {2000001, 1000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.largest);
    const int64_t step = AxisStep(c.largest, 4);
    EXPECT_EQ(step, c.step);
    EXPECT_GE(step * 4, c.largest);
  }
}

TEST(ReportChartsTest, BarsScaleToTheAxisAndKeepTheirColours) {
  BarChart chart{"caption <1>", "RxLev (dBm)", "records", {}};
  chart.bars.push_back({"-80", 4, 5, "-80 dBm: 4 records"});
  chart.bars.push_back({"", 0, 3, "none"});
  chart.bars.push_back({"-78", 2, 0, "not drawn"});
  const std::string svg = BarChartSvg(chart);
  EXPECT_EQ(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), 0u);
  EXPECT_NE(svg.find("aria-label=\"caption &lt;1&gt;\""), std::string::npos);
  // Two bars drawn (the empty one is none): the full one reaches the top of
  // the axis (4 lines of 1), the other half way; black, and a dashed outline.
  size_t rects = 0;
  for (size_t at = svg.find("<rect"); at != std::string::npos; at = svg.find("<rect", at + 1)) ++rects;
  EXPECT_EQ(rects, 2u);
  // The axis ends at 4 and is 200 units high, so the bar of 2 records gets 100.
  EXPECT_NE(svg.find("height=\"200\" fill=\"#000000\""), std::string::npos);
  EXPECT_NE(svg.find("height=\"100\" fill=\"none\" stroke=\"#777777\""), std::string::npos);
  EXPECT_EQ(svg.find(','), std::string::npos) << "no comma in the markup";
}

}  // namespace
}  // namespace daviderez
