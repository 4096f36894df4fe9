// The report page made from figures set by hand: what each section says,
// texts from the log escaped, the reader's decimal separator in the text
// but never in the markup, and a run that drew nothing.

#include "daviderez/core/report_html.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace daviderez {
namespace {

bool Contains(const std::string& html, const std::string& part) { return html.find(part) != std::string::npos; }

// A drive of 1000 drawn records over 10 km: 861 at or above -80 dBm, and
// one hole. Texts from the log are hostile.
DriveReportContent SmallDrive() {
  // The figures agree with each other, so changing one breaks several expectations: the seven
  // class counts add up to the 1000 drawn records, the seven class lengths to 10000 m, and 1000
  // drawn plus 10 dropped make the 1010 read. Without class 1 that leaves 861 records and 8470 m,
  // hence the 86.1 % and 84.7 % the tests look for.
  DriveReportContent c;
  c.summary.log_path = "logs/<b>drive\xE9.log";
  c.summary.file_prefix = "./T<1> - 26202 - ";
  c.summary.file_count = 2;
  DriveFigures& f = c.figures;
  f.records_read = 1010;
  f.other_lines = 2;
  f.drive_date = "2026-03-04";
  f.first_time = "08:00:00";
  f.last_time = "08:30:00";
  f.duration_s = 1800;
  f.first_line_network = "26202";
  f.records_drawn = 1000;
  f.dropped_no_coordinates = 10;
  f.networks = {{"26202", 1000, 990}, {"<script>alert(1)</script>", 10, 10}};
  f.class_records = {139, 200, 200, 200, 100, 100, 61};
  f.class_metres = {1530, 1500, 2000, 2000, 1000, 1000, 970};
  f.metres = 10000;
  // Longitude comes first here, as in the hole's start and end, while the page writes latitude
  // first.
  f.extent.Add(9.9, 53.5);
  f.extent.Add(10.1, 53.6);
  // Levels are held as magnitudes: 85 stands for -85 dBm, below the -80 border, so its 139 records
  // are those of the first class.
  f.level_records = {{85, 139}, {70, 861}};
  // The 800 records with an RxQual and the 200 without one make up the 1000 drawn.
  f.quality_records = {500, 0, 0, 0, 0, 300, 0, 0};
  f.quality_missing = 200;
  f.level_quality[5][5] = 7;  // class 6, RxQual 5: interference
  CoverageHole hole;
  hole.metres = 1234.6;
  hole.records = 12;
  hole.first_line = 40;
  hole.last_line = 51;
  hole.start = {10.0, 53.55};
  hole.end = {10.01, 53.56};
  hole.start_time = "08:00:01";
  hole.end_time = "\"08:01'<i>";
  hole.worst_value = 97;
  f.holes = {hole};
  c.files = {{"./T<1> - 26202 - 01.ovl", 500, 0}, {"./T<1> - 26202 - 02.ovl", 490, 10}};
  // These are no real pictures: the page only has to carry the bytes, and the tests compare their
  // base64 form.
  c.coverage_png = "\x89PNG coverage";
  c.holes_png = "\x89PNG holes";
  return c;
}

TEST(ReportHtmlTest, SectionsSayWhatWasMeasured) {
  const std::string html = ReportHtml(SmallDrive());
  // Position 0, not merely found: nothing may stand ahead of the doctype.
  EXPECT_EQ(html.find("<!DOCTYPE html>\n<html lang=\"en\">"), 0u);
  EXPECT_TRUE(Contains(html, "<meta charset=\"utf-8\">"));
  for (const char* id : {"summary", "coverage", "distribution", "level-quality", "holes", "files"})
    EXPECT_TRUE(Contains(html, "<section id=\"" + std::string(id) + "\">")) << id;
  EXPECT_TRUE(Contains(html,
                       "<th scope=\"row\">Records read</th><td>1010 records; besides, 2 lines are "
                       "no record (a header, a comment or an empty line)</td>"));
  // 1000 of 1010 is 99.0099 %; the share is of the records read, without the 2 other lines.
  EXPECT_TRUE(Contains(html, "<td>1000 (99.0\u00A0% of the records)</td>"));
  EXPECT_TRUE(Contains(html, "<th scope=\"row\">Date</th><td>2026-03-04</td>"));
  EXPECT_TRUE(Contains(html, "<th scope=\"row\">Time</th><td>08:00:00 to 08:30:00, 30 min 0 s "
                             "(first to last drawn record)</td>"));
  // 10 km in half an hour.
  EXPECT_TRUE(Contains(html, "<th scope=\"row\">Average speed</th><td>20.0\u00A0km/h"));
  EXPECT_TRUE(Contains(html, "RxQual of the drawn records; 200 records without a value"));
  // 10000 m is the shortest distance written in kilometres.
  EXPECT_TRUE(Contains(html, "<td>10.00\u00A0km along the drawn records</td>"));
  EXPECT_TRUE(Contains(html, "from 53.500000 N, 9.900000 E to 53.600000 N, 10.100000 E"));
  // At or above -80 dBm: classes 2 to 7.
  EXPECT_TRUE(Contains(html, "<td class=\"n\">\u2265 -80 dBm</td><td class=\"n\">861</td>"
                             "<td class=\"n\">86.1\u00A0%</td><td class=\"n\">84.7\u00A0%</td>"));
  EXPECT_TRUE(Contains(html, "<td class=\"n interference\">7</td>"));
  EXPECT_TRUE(Contains(html, "7 records lie in classes 5 to 7 with RxQual 5 to 7"));
  // The hole's 1234.6 m round to 1235 and stay in metres, being below 10 km.
  EXPECT_TRUE(Contains(html, "<td class=\"n\">1235\u00A0m</td><td class=\"n\">12</td>"
                             "<td class=\"n\">40\u201351</td>"));
  EXPECT_TRUE(Contains(html, "<td class=\"n\">-97 dBm</td>"));
  EXPECT_TRUE(Contains(html, "<tr><th>2 files</th><td class=\"n\">1000</td><td class=\"n\">990</td>"
                             "<td class=\"n\">10</td></tr>"));
  // Both pictures, as PNG data.
  EXPECT_TRUE(Contains(html, "<img src=\"data:image/png;base64,iVBORyBjb3ZlcmFnZQ==\""));
  EXPECT_TRUE(Contains(html, "<img src=\"data:image/png;base64,iVBORyBob2xlcw==\""));
  EXPECT_TRUE(Contains(html, "@media print"));
  EXPECT_TRUE(Contains(html, "@page { size: A4;"));
  // One network name holds these characters, so this fails for a script element as well as for a
  // name that went out unescaped.
  EXPECT_FALSE(Contains(html, "<script"));
}

TEST(ReportHtmlTest, TextsFromTheLogCannotMakeElements) {
  const std::string html = ReportHtml(SmallDrive());
  EXPECT_TRUE(Contains(html, "&lt;script&gt;alert(1)&lt;/script&gt;"));
  EXPECT_TRUE(Contains(html, "logs/&lt;b&gt;drive\u00E9.log"));
  EXPECT_TRUE(Contains(html, "./T&lt;1&gt; - 26202 - 01.ovl"));
  EXPECT_TRUE(Contains(html, "&quot;08:01&apos;&lt;i&gt;"));
  // Every element is one the page makes.
  const std::regex tag("<([a-zA-Z][a-zA-Z0-9]*)");
  // The regex needs a letter straight after "<", so closing tags and the doctype are not looked
  // up. An element newly used by the page has to be added to this set.
  const std::set<std::string> made = {"html", "head", "meta", "title", "style", "body", "header",
                                      "h1", "h2", "h3", "p", "strong", "main", "section", "table",
                                      "tr", "th", "td", "span", "div", "figure", "img", "figcaption",
                                      "svg", "line", "text", "rect", "br", "code", "footer"};
  for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it)
    EXPECT_TRUE(made.count((*it)[1].str()) > 0) << "element <" << (*it)[1].str() << ">";
}

TEST(ReportHtmlTest, DecimalCommaInTextNeverInMarkup) {
  DriveReportContent c = SmallDrive();
  c.decimal_point = ',';
  const std::string html = ReportHtml(c);
  EXPECT_TRUE(Contains(html, "<td class=\"n\">86,1\u00A0%</td><td class=\"n\">84,7\u00A0%</td>"));
  EXPECT_TRUE(Contains(html, "10,00\u00A0km"));
  EXPECT_TRUE(Contains(html, "53,550000 N, 10,000000 E"));
  // Attribute values of the charts hold no comma, and the style sheet's
  // numbers keep their points.
  const std::regex attribute("(x|y|x1|x2|y1|y2|width|height)=\"([^\"]*)\"");
  int attributes = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), attribute); it != std::sregex_iterator(); ++it) {
    ++attributes;
    EXPECT_EQ((*it)[2].str().find(','), std::string::npos) << (*it)[0].str();
  }
  // With no match the loop above would check nothing and pass, so the charts must yield plenty of
  // attributes.
  EXPECT_GT(attributes, 50);
  EXPECT_TRUE(Contains(html, "line-height: 1.4;"));
}

TEST(ReportHtmlTest, NothingDrawnSaysSoWithoutDividingByZero) {
  // All three records read are dropped, so the drawn count, the distance and the duration keep
  // their defaults and the page has no total to divide by.
  DriveReportContent c;
  c.summary.log_path = "./trace_covsm.log";
  c.figures.records_read = 3;
  c.figures.dropped_no_coordinates = 3;
  c.no_picture = "this daviderez was built without Qt and draws no pictures.";
  const std::string html = ReportHtml(c);
  EXPECT_TRUE(Contains(html, "No record was drawn"));
  EXPECT_TRUE(Contains(html, "none: no drawn record has a position"));
  EXPECT_TRUE(Contains(html, "No picture: this daviderez was built without Qt"));
  EXPECT_TRUE(Contains(html, "longest first: none."));
  // Three records read are still a valid whole, so 0 of 3 is 0.0 % and not a dash.
  EXPECT_TRUE(Contains(html, "<td>0 (0.0\u00A0% of the records)</td>"));
  EXPECT_TRUE(Contains(html, "<td>3 records</td>"));
  EXPECT_TRUE(Contains(html, "<td>not in the log (no header line with a date)</td>"));
  EXPECT_TRUE(Contains(html, "<td>no drawn record has a time</td>"));
  EXPECT_FALSE(Contains(html, "<img"));
  // The search covers the whole page, style sheet included, so a word such as "info" would fail
  // here too.
  for (const char* bad : {"nan", "inf", "NaN"}) EXPECT_FALSE(Contains(html, bad)) << bad;

  // Not even a line read.
  c.figures.records_read = 0;
  c.figures.dropped_no_coordinates = 0;
  const std::string empty = ReportHtml(c);
  // With nothing read the whole is 0, and the share becomes an en dash.
  EXPECT_TRUE(Contains(empty, "<td>0 (\u2013 of the records)</td>"));
  for (const char* bad : {"nan", "inf", "NaN"}) EXPECT_FALSE(Contains(empty, bad)) << bad;
}

TEST(ReportHtmlTest, InterferenceCells) {
  const struct {
    // level_class counts from 1, unlike the first index of level_quality, where [5] is class 6.
    // The cases sit on the edges: class 5 is the lowest of the three strongest, RxQual 5 the
    // lowest that counts, and column 8 lies past RxQual 7, so it gives no hint.
    int level_class, column;
    bool hint;
  } cases[] = {{7, 7, true}, {5, 5, true}, {4, 7, false}, {7, 4, false}, {7, 8, false}, {1, 7, false}};
  for (const auto& c : cases)
    EXPECT_EQ(HintsAtInterference(c.level_class, c.column), c.hint) << c.level_class << " " << c.column;
}

}  // namespace
}  // namespace daviderez
