/*
 * Puts a finished drive's figures, settings and pictures together as one HTML page that needs no
 * other file: the style sheet, the SVG charts and the base64 pictures are all inside it.
 * ReportHtml joins the sections in page order, and each section function returns complete markup,
 * also when there is nothing to show. Nothing is measured here; the functions format the content
 * they are given and add up a few totals. Text from the log, the settings and file names is
 * escaped where it enters the markup, and parameters ending in _html take text that is markup
 * already.
 */
#include "daviderez/core/report_html.h"

#include <algorithm>
#include <string_view>

#include "daviderez/core/export_text.h"
#include "daviderez/core/report_charts.h"
#include "daviderez/core/report_text.h"

namespace daviderez {
namespace {

// The class names and ids here are the ones the functions below write, so both have to be changed
// together. The colour adjustment in the second rule asks browsers to keep backgrounds when
// printing; without it swatches and interference marks could vanish on paper. The "keep" class and
// the print rules hold tables and figures together on a page.
constexpr std::string_view kStyle = R"(
:root { color-scheme: light; }
* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
body { font-family: "DejaVu Sans", Arial, sans-serif; margin: 2em auto; max-width: 60em;
       padding: 0 1em; color: #111; background: #fff; line-height: 1.4; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.25em; border-bottom: 1px solid #999; padding-bottom: 0.2em; margin-top: 1.6em; }
h3 { font-size: 1.05em; margin-bottom: 0.3em; }
table { border-collapse: collapse; margin: 0.6em 0; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
th { background: #f2f2f2; }
.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
table.facts th, th.class { font-weight: normal; }
table.facts th, th.class { white-space: nowrap; }
.swatch { display: inline-block; width: 0.9em; height: 0.9em; border: 1px solid #1e1e1e;
          vertical-align: -0.1em; margin-right: 0.35em; }
.swatch.none { border-style: dashed; border-color: #777; }
figure { margin: 0.8em 0; }
figure img, figure svg { width: 100%; height: auto; display: block; }
figcaption, .note { color: #444; font-size: 0.9em; }
td.interference { background: #ffe08a; font-weight: bold; }
.missing { border: 1px dashed #999; padding: 1em; color: #444; }
@page { size: A4; margin: 15mm; }
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 9.5pt; }
  h2 { break-after: avoid; }
  figure, table, svg, tr, .keep { break-inside: avoid; }
  h2, h3 { break-after: avoid; }
  #coverage, #holes { break-before: page; }
}
)";

std::string Count(int64_t value) { return std::to_string(value); }

// "1 record", "2 records": `singular` with an "s" unless the count is 1.
std::string Counted(int64_t value, std::string_view singular) {
  return Count(value) + " " + std::string(singular) + (value == 1 ? "" : "s");
}

// "28 min 12 s", "1 h 05 min 12 s".
std::string DurationText(int64_t seconds) {
  // 3912 seconds give 1 hour, 3912 / 60 % 60 = 5 minutes and 12 seconds, written "1 h 05 min 12
  // s". Minutes are padded only after an hour, and 45 seconds give "0 min 45 s". The value must
  // not be negative, which DriveTimeFacts checks before calling.
  const int64_t hours = seconds / 3600;
  const int64_t minutes = seconds / 60 % 60;
  const std::string rest = std::to_string(seconds % 60) + " s";
  if (hours == 0) return std::to_string(minutes) + " min " + rest;
  return std::to_string(hours) + " h " + (minutes < 10 ? "0" : "") + std::to_string(minutes) +
         " min " + rest;
}

// A cell of a facts table: a heading and its value (HTML already).
std::string FactRow(std::string_view heading, const std::string& value_html) {
  // Neither argument is escaped here: headings are fixed texts, and the caller escapes any log
  // text in the value.
  return "<tr><th scope=\"row\">" + std::string(heading) + "</th><td>" + value_html + "</td></tr>\n";
}

// When the drive was: its date, first and last time, duration and speed.
std::string DriveTimeFacts(const DriveFigures& f, char point) {
  std::string rows;
  rows += FactRow("Date", f.drive_date.empty() ? "not in the log (no header line with a date)"
                                               : LogHtml(f.drive_date));
  // A negative duration marks a drive without times. The speed row is then left out as well, since
  // it has no time to rest on.
  if (f.duration_s < 0) {
    rows += FactRow("Time", "no drawn record has a time");
    return rows;
  }
  rows += FactRow("Time", LogHtml(f.first_time) + " to " + LogHtml(f.last_time) + ", " +
                              DurationText(f.duration_s) + " (first to last drawn record)");
  // The speed is worked out only for a duration above 0, which avoids a division by zero when all
  // drawn records share one second. 23500 m in 1692 s is 13.89 m/s, and times 3.6 that is 50.0
  // km/h.
  rows += FactRow("Average speed",
                  f.duration_s > 0
                      ? DecimalText(f.metres / static_cast<double>(f.duration_s) * 3.6, 1, point) +
                            "\xC2\xA0km/h (distance driven over that time)"
                      : "\xE2\x80\x93 (no time between the first and last drawn record)");
  return rows;
}

// A heading and what it heads, kept on one printed page.
std::string Kept(const std::string& html) { return "<div class=\"keep\">\n" + html + "</div>\n"; }

std::string CountCell(int64_t value) { return "<td class=\"n\">" + Count(value) + "</td>"; }
// Takes markup, not plain text, and sets it right-aligned like a count. Callers with plain text
// pass it through HtmlText first.
std::string TextCell(const std::string& html) { return "<td class=\"n\">" + html + "</td>"; }

// Follows the same rule as the bars of the charts, so table and chart match: code 0 is a dashed
// outline, an unknown code is black.
std::string Swatch(int colour_code) {
  if (colour_code == 0) return "<span class=\"swatch none\"></span>";
  const ColourCode* colour = ColourOf(colour_code);
  return "<span class=\"swatch\" style=\"background:" + RgbText(colour ? colour->rgb : 0) + "\"></span>";
}

std::string ColourCell(int colour_code) {
  return "<td>" + Swatch(colour_code) + HtmlText(ColourNameOf(colour_code)) + "</td>";
}

// Leaves the body element open; ReportHtml closes it after the footer.
std::string Head(const DriveReportContent& c) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>Drive-test report: " + FileNameHtml(c.summary.log_path) + "</title>\n<style>" +
         std::string(kStyle) + "</style>\n</head>\n<body>\n";
}

std::string Header(const DriveReportContent& c) {
  return "<header>\n<h1>Drive-test report</h1>\n<p>The track run of <strong>" +
         FileNameHtml(c.summary.log_path) +
         "</strong> with the settings below: what was measured, what the overlays show, and "
         "where coverage is missing.</p>\n</header>\n";
}

std::string RecordsFacts(const DriveReportContent& c) {
  const DriveFigures& f = c.figures;
  const TrackRecordSettings& record = c.summary.record;
  const char point = c.decimal_point;
  std::string rows;
  rows += FactRow("Log", FileNameHtml(c.summary.log_path));
  rows += DriveTimeFacts(f, point);
  // Lines that are no records are named apart and are not part of the number read, so they do not
  // lower the share of records drawn in the next row.
  std::string read = Counted(f.records_read, "record");
  if (f.other_lines > 0)
    read += "; besides, " + Counted(f.other_lines, "line") + (f.other_lines == 1 ? " is" : " are") +
            " no record (a header, a comment or an empty line)";
  rows += FactRow("Records read", read);
  rows += FactRow("Records drawn", Count(f.records_drawn) + " (" +
                                       ShareText(f.records_drawn, f.records_read, point) + " of the records)");
  // A filter that is off is shown as such, because a 0 would read as if it had run and dropped
  // nothing.
  rows += FactRow("Dropped by the position filter",
                  record.position_filter ? Count(f.dropped_by_position) : "filter off");
  rows += FactRow("Dropped: no coordinates", Count(f.dropped_no_coordinates));
  rows += FactRow("Not drawn: colour none", Count(f.not_drawn_no_colour));
  // With the filter on and no network code set, the network of the first line is the one named as
  // the drive's own.
  rows += FactRow("Network filter",
                  record.network_filter
                      ? Counted(f.drawn_other_network, "drawn record") + " of networks other than " +
                            LogHtml(record.network_code.empty() ? f.first_line_network
                                                                : record.network_code) +
                            " put into class 1"
                      : "filter off");
  // Shown only when there are such records, since they explain why the distance, the box and the
  // picture cover fewer records than were drawn.
  if (f.drawn_without_position > 0)
    rows += FactRow("Drawn without a position on the globe",
                    Count(f.drawn_without_position) + " (left out of distance, box and picture)");
  rows += FactRow("Distance driven", DistanceText(f.metres, point) + " along the drawn records");
  std::string box = "none: no drawn record has a position";
  // An empty extent has no corners worth printing, so the text set above stays.
  if (!f.extent.empty)
    box = "from " + PositionText({f.extent.west, f.extent.south}, point) + " to " +
          PositionText({f.extent.east, f.extent.north}, point);
  rows += FactRow("Bounding box", box);
  rows += FactRow("Settings", HtmlText(TrackSettingsText(c.summary)));
  return "<table class=\"facts\">\n" + rows + "</table>\n";
}

std::string NetworksTable(const DriveFigures& f) {
  std::string rows;
  // The name goes in as markup, so the calls below escape the codes from the log themselves.
  // "(none)" stands for records with an empty code.
  auto row = [&](const std::string& name_html, const NetworkCount& n) {
    rows += "<tr><td>" + name_html + "</td>" + CountCell(n.read) + CountCell(n.drawn) + "</tr>\n";
  };
  for (const NetworkCount& n : f.networks) row(n.code.empty() ? "(none)" : LogHtml(n.code), n);
  // Codes that have no row of their own are summed up in one last row, shown only if any were
  // read.
  if (f.unlisted_networks.read > 0) row("further codes", f.unlisted_networks);
  return "<h3>Networks seen</h3>\n<table>\n<tr><th>network</th><th class=\"n\">lines</th>"
         "<th class=\"n\">drawn</th></tr>\n" + rows + "</table>\n";
}

std::string ClassesTable(const DriveReportContent& c) {
  const DriveFigures& f = c.figures;
  const TrackRecordSettings& record = c.summary.record;
  std::string rows;
  // k counts from 0 as the arrays do, while classes are numbered from 1: k = 0 is class 1. Of the
  // two shares in a row the first is of the drawn records and the second of the distance driven,
  // so they can differ, for instance where the car stood still.
  for (int k = 0; k < 7; ++k) {
    rows += "<tr><td class=\"n\">" + std::to_string(k + 1) + "</td><td>" +
            HtmlText(ClassValuesText(k + 1, record.borders, record.data_source)) + "</td>" +
            ColourCell(record.class_colours[k]) + CountCell(f.class_records[k]) +
            TextCell(ShareText(f.class_records[k], f.records_drawn, c.decimal_point)) +
            TextCell(DistanceText(f.class_metres[k], c.decimal_point)) +
            TextCell(ShareText(f.class_metres[k], f.metres, c.decimal_point)) + "</tr>\n";
  }
  return "<h3>" + std::string(DataSourceName(record.data_source)) + " classes</h3>\n<table>\n<tr><th class=\"n\">class</th>"
         "<th>values</th><th>colour</th><th class=\"n\">records</th><th class=\"n\">share</th>"
         "<th class=\"n\">distance</th><th class=\"n\">share</th></tr>\n" + rows + "</table>\n";
}

std::string SummarySection(const DriveReportContent& c) {
  std::string html = "<section id=\"summary\">\n<h2>Summary</h2>\n" + RecordsFacts(c);
  // The tables still follow this message, because the records read and dropped tell why nothing
  // was drawn.
  if (c.figures.records_drawn == 0)
    html += "<p class=\"missing\">No record was drawn: the overlays of this run hold no dot, "
            "and there is no distribution, distance or hole to show.</p>\n";
  return html + Kept(NetworksTable(c.figures)) + Kept(ClassesTable(c)) + "</section>\n";
}

std::string Picture(const std::string& png, const std::string& alt_html, const std::string& caption_html,
                    const std::string& no_picture) {
  // An empty `png` means there is no picture; the reason, plain text, takes its place and is
  // escaped here. The alt text and the caption are markup already, and the alt text stands inside
  // a quoted attribute.
  if (png.empty())
    return "<p class=\"missing\">No picture: " + HtmlText(no_picture) + "</p>\n";
  return "<figure>\n<img src=\"data:image/png;base64," + Base64Text(png) + "\" alt=\"" + alt_html +
         "\">\n<figcaption>" + caption_html + "</figcaption>\n</figure>\n";
}

std::string CoverageSection(const DriveReportContent& c) {
  return "<section id=\"coverage\">\n<h2>Coverage</h2>\n" +
         Picture(c.coverage_png, "Coverage picture of " + FileNameHtml(c.summary.log_path),
                 "Every dot written, in its class colour; the picture " +
                     std::string("<code>daviderez track --picture</code> draws of this run, without "
                                 "its footer: the summary above names the log and the settings, "
                                 "the last section the overlay files."),
                 c.no_picture) +
         "</section>\n";
}

// --- distribution -------------------------------------------------------

constexpr int32_t kLargestChartedLevel = 150;  // magnitudes 0..150: 0 to -150 dBm

// ColourClassOf counts classes from 1, the array of colours from 0.
int ClassColourOf(int32_t value, const Borders& borders, const ClassColours& colours) {
  return colours[ColourClassOf(value, borders) - 1];
}

std::string LevelChart(const DriveReportContent& c) {
  const DriveFigures& f = c.figures;
  // Levels are held as magnitudes, so the weakest is the largest number: 110 stands for -110 dBm.
  // Both start just outside the charted range, so the first value inside it replaces them, and
  // `weakest` below 0 afterwards means there was none.
  int32_t weakest = -1, strongest = kLargestChartedLevel + 1;
  int64_t outside = 0;
  for (const auto& [magnitude, records] : f.level_records) {
    // Values out of range are only counted, for the caption. Given bins, a single odd value could
    // stretch the axis until the real ones were unreadable.
    if (magnitude < 0 || magnitude > kLargestChartedLevel) {
      outside += records;
      continue;
    }
    weakest = std::max(weakest, magnitude);
    strongest = std::min(strongest, magnitude);
  }
  if (weakest < 0) return "<p class=\"missing\">No RxLev value among the drawn records.</p>\n";
  const int32_t span = weakest - strongest + 1;
  // Wide spans label fewer bins so that the numbers do not run into each other. From -110 to -60
  // dBm the span is 51 and the step 5: -110 and -105 are labelled, the bins between them get an
  // empty label.
  const int label_step = span <= 16 ? 1 : span <= 60 ? 5 : 10;
  BarChart chart{"Drawn records by RxLev, 1 dB bins", "RxLev (dBm)", "records", {}};
  // Counts down so that the bars run from weak on the left to strong on the right. Each step in
  // between gets a bar, with 0 when no record has that level, which keeps the axis even.
  for (int32_t magnitude = weakest; magnitude >= strongest; --magnitude) {
    auto found = f.level_records.find(magnitude);
    const int64_t records = found == f.level_records.end() ? 0 : found->second;
    const std::string dbm = std::to_string(-magnitude);
    // The colour comes from the level borders in `classes`, not from the borders of the record
    // settings: those belong to the data source of the run, which may be RxQual.
    chart.bars.push_back({magnitude % label_step == 0 ? dbm : "", records,
                          ClassColourOf(magnitude, c.classes.level_borders, c.summary.record.class_colours),
                          dbm + " dBm: " + Counted(records, "record")});
  }
  std::string html = "<figure>\n" + BarChartSvg(chart) + "<figcaption>RxLev of the drawn records";
  if (f.level_missing > 0) html += "; " + Count(f.level_missing) + " without an RxLev number";
  if (outside > 0) html += "; " + Count(outside) + " outside 0 to -150 dBm, not shown";
  return html + ".</figcaption>\n</figure>\n";
}

std::string QualityChart(const DriveReportContent& c) {
  const DriveFigures& f = c.figures;
  BarChart chart{"Drawn records by RxQual 0 to 7", "RxQual", "records", {}};
  int64_t valued = 0;
  for (int q = 0; q <= 7; ++q) {
    valued += f.quality_records[q];
    chart.bars.push_back({std::to_string(q), f.quality_records[q],
                          ClassColourOf(q, c.classes.quality_borders, c.summary.record.class_colours),
                          "RxQual " + std::to_string(q) + ": " + Counted(f.quality_records[q], "record")});
  }
  // When records were drawn but none has a value, the chart is still shown with empty bars, and
  // its caption says how many there are.
  if (valued == 0 && f.quality_missing == 0)
    return "<p class=\"missing\">No RxQual value among the drawn records.</p>\n";
  return "<figure>\n" + BarChartSvg(chart) + "<figcaption>RxQual of the drawn records; " +
         Counted(f.quality_missing, "record") +
         " without a value (8, none, or out of range).</figcaption>\n</figure>\n";
}

std::string CumulativeTable(const DriveReportContent& c) {
  const DriveFigures& f = c.figures;
  const TrackRecordSettings& record = c.summary.record;
  // Any source but RxQual is treated as a level, with the sign turned and dBm written after it.
  const bool level = record.data_source != DataSource::kRxQual;
  std::string rows;
  for (int i = 0; i < 6; ++i) {
    // value <= border i  <=>  class index > i
    int64_t records = 0;
    double metres = 0;
    // Classes from i + 1 up lie on the good side of border i. For i = 4 these are indexes 5 and 6,
    // classes 6 and 7; the first row covers all but class 1 and the last one class 7 alone.
    for (int k = i + 1; k < 7; ++k) {
      records += f.class_records[k];
      metres += f.class_metres[k];
    }
    // The test is "value <= border" for both sources. Level borders are magnitudes, so with the
    // minus sign the comparison turns round: a magnitude of at most 95 is a level of at least -95
    // dBm.
    const std::string border = level ? "\xE2\x89\xA5 -" + std::to_string(record.borders[i]) + " dBm"
                                     : "\xE2\x89\xA4 " + std::to_string(record.borders[i]);
    rows += "<tr><td class=\"n\">" + HtmlText(border) + "</td>" + CountCell(records) +
            TextCell(ShareText(records, f.records_drawn, c.decimal_point)) +
            TextCell(ShareText(metres, f.metres, c.decimal_point)) + "</tr>\n";
  }
  return "<h3>At or " + std::string(level ? "above" : "better than") +
         " each border</h3>\n<table>\n<tr><th class=\"n\">" + std::string(DataSourceName(record.data_source)) +
         "</th><th class=\"n\">records</th><th class=\"n\">of the records</th>"
         "<th class=\"n\">of the distance</th></tr>\n" + rows + "</table>\n";
}

std::string DistributionSection(const DriveReportContent& c) {
  std::string html = "<section id=\"distribution\">\n<h2>Distribution of the measured values</h2>\n";
  // Returns with the section closed, so the page stays well formed; the sections after this one
  // rely on that.
  if (c.figures.records_drawn == 0) return html + "<p class=\"missing\">No record was drawn.</p>\n</section>\n";
  html += "<p class=\"note\">Bars stand in the colour of their class";
  // Records of other networks were put into class 1 whatever their values, so their bars would not
  // match the class colours. The note gives their number because the bars then add up to less than
  // the records drawn.
  if (c.figures.drawn_other_network > 0)
    html += "; the " + Counted(c.figures.drawn_other_network, "record") +
            " of other networks that the network filter put into class 1 " +
            (c.figures.drawn_other_network == 1 ? "is" : "are") + " left out";
  html += ".</p>\n" + Kept("<h3>RxLev</h3>\n" + LevelChart(c)) + Kept("<h3>RxQual</h3>\n" + QualityChart(c)) +
          Kept(CumulativeTable(c));
  return html + "</section>\n";
}

// --- level against quality ----------------------------------------------

std::string LevelQualitySection(const DriveReportContent& c) {
  const DriveFigures& f = c.figures;
  std::string html = "<section id=\"level-quality\">\n<h2>Level against quality</h2>\n";
  if (f.records_drawn == 0) return html + "<p class=\"missing\">No record was drawn.</p>\n</section>\n";
  // The first heading spans both rows and the second nine columns, RxQual 0 to 7 and "none", so
  // the 9 has to go with kQualityColumns. The row opened at the end is closed when the table is
  // put together.
  std::string head = "<tr><th rowspan=\"2\">RxLev class</th><th colspan=\"9\">RxQual</th></tr>\n<tr>";
  for (int q = 0; q < kQualityColumns; ++q)
    head += "<th class=\"n\">" + (q < 8 ? std::to_string(q) : std::string("none")) + "</th>";
  std::string rows;
  int64_t hinted = 0;
  // k is the class number here, hence the k - 1 in the lookup. It runs from 7 down, so the
  // strongest class stands on top and the marked cells lie in the upper rows.
  for (int k = 7; k >= 1; --k) {
    rows += "<tr><th scope=\"row\" class=\"class\">" + std::to_string(k) + ": " +
            HtmlText(ClassValuesText(k, c.classes.level_borders, DataSource::kRxLev)) + "</th>";
    for (int q = 0; q < kQualityColumns; ++q) {
      const int64_t records = f.level_quality[k - 1][q];
      // Cells with 0 records are never marked. The number of marked records is summed along the
      // way, which is why the note is written after the loop although it stands above the table.
      const bool hint = records > 0 && HintsAtInterference(k, q);
      if (hint) hinted += records;
      rows += std::string(hint ? "<td class=\"n interference\">" : "<td class=\"n\">") + Count(records) + "</td>";
    }
    rows += "</tr>\n";
  }
  // The classes and RxQual values are spelled out in this sentence, so it must change along with
  // HintsAtInterference.
  html += "<p class=\"note\">Drawn records of their own network with an RxLev number, strongest "
          "class first. A good level with bad quality hints at interference: " +
          Counted(hinted, "record") + (hinted == 1 ? " lies" : " lie") +
          " in classes 5 to 7 with RxQual 5 to 7 (marked).</p>\n";
  return html + "<table>\n" + head + "</tr>\n" + rows + "</table>\n</section>\n";
}

// --- coverage holes -----------------------------------------------------

std::string WorstValueText(const CoverageHole& hole, DataSource source) {
  // A hole without any value shows a dash.
  if (!hole.worst_value) return "\xE2\x80\x93";
  // Levels are negated in 64 bits, since the lowest 32-bit number has no positive counterpart.
  return source == DataSource::kRxQual ? std::to_string(*hole.worst_value)
                                       : std::to_string(-static_cast<int64_t>(*hole.worst_value)) + " dBm";
}

std::string HoleEnd(const std::string& time, const GeoPosition& position, char point) {
  return LogHtml(time) + "<br>" + PositionText(position, point);
}

std::string HolesTable(const DriveReportContent& c) {
  const DataSource source = c.summary.record.data_source;
  std::string rows;
  int number = 0;
  for (const CoverageHole& hole : c.figures.holes) {
    // Holes are numbered from 1 in the order they arrive; nothing is sorted here. The caption
    // under the picture promises the same numbers at the rings, and the section's text promises
    // longest first, so the list must already be in that order.
    rows += "<tr><td class=\"n\">" + std::to_string(++number) + "</td>" +
            TextCell(DistanceText(hole.metres, c.decimal_point)) + CountCell(hole.records) +
            TextCell(Count(hole.first_line) + "\xE2\x80\x93" + Count(hole.last_line)) + "<td>" +
            HoleEnd(hole.start_time, hole.start, c.decimal_point) + "</td><td>" +
            HoleEnd(hole.end_time, hole.end, c.decimal_point) + "</td>" +
            TextCell(HtmlText(WorstValueText(hole, source))) + "</tr>\n";
  }
  return "<table>\n<tr><th class=\"n\">hole</th><th class=\"n\">length</th><th class=\"n\">records</th>"
         "<th class=\"n\">log lines</th><th>from</th><th>to</th><th class=\"n\">worst " +
         std::string(DataSourceName(source)) + "</th></tr>\n" + rows + "</table>\n";
}

std::string HolesSection(const DriveReportContent& c) {
  const TrackRecordSettings& record = c.summary.record;
  const size_t count = c.figures.holes.size();
  // The class 1 values and the length limit are taken from the settings of the run, so the
  // sentence states the very rule the holes were found by. With the network filter on, records of
  // another network count as class 1 too.
  std::string html = "<section id=\"holes\">\n<h2>Coverage holes</h2>\n<p>Stretches of consecutive drawn "
                     "records in class 1 (" +
                     HtmlText(ClassValuesText(1, record.borders, record.data_source)) +
                     (record.network_filter ? ", or another network's" : "") + ") longer than " +
                     DistanceText(c.classes.hole_metres, c.decimal_point) + ", longest first: " +
                     (count == 0 ? std::string("none.") : std::to_string(count) + ".") + "</p>\n";
  // Without holes neither the table nor the picture follows, so no note about a missing picture
  // appears either.
  if (count == 0) return html + "</section>\n";
  html += HolesTable(c);
  // Uses the same reason text as the coverage picture when there is no image.
  html += Picture(c.holes_png, "Coverage holes of " + FileNameHtml(c.summary.log_path),
                  "The coverage picture with every hole ringed and numbered as in the table.", c.no_picture);
  return html + "</section>\n";
}

// --- overlay files -------------------------------------------------------

std::string FilesSection(const DriveReportContent& c) {
  std::string rows;
  OverlayFileCount total;
  for (const OverlayFileCount& file : c.files) {
    rows += "<tr><td>" + FileNameHtml(file.path) + "</td>" + CountCell(file.symbols()) +
            CountCell(file.dots) + CountCell(file.labels) + "</tr>\n";
    // Only dots and texts are added up; the symbols of the last row come from total.symbols(), as
    // they do for each file.
    total.dots += file.dots;
    total.labels += file.labels;
  }
  rows += "<tr><th>" + std::to_string(c.files.size()) + (c.files.size() == 1 ? " file" : " files") +
          "</th>" + CountCell(total.symbols()) + CountCell(total.dots) + CountCell(total.labels) + "</tr>\n";
  return "<section id=\"files\">\n<h2>Overlay files</h2>\n<p>The files <code>daviderez track</code> "
         "writes with these settings, and the symbols each holds (its <code>Symbols=</code> count): a dot "
         "per drawn record, and a text beside each dot whose record carries a note.</p>\n"
         "<table>\n<tr><th>file</th><th class=\"n\">symbols</th><th class=\"n\">dots</th>"
         "<th class=\"n\">texts</th></tr>\n" + rows + "</table>\n</section>\n";
}

}  // namespace

// Decides both which cells LevelQualitySection marks and which records it counts. Class 5 with
// RxQual 5 hints at interference, class 4 does not, and neither does column 8, which holds records
// without a quality value.
bool HintsAtInterference(int level_class, int quality_column) {
  return level_class >= 5 && quality_column >= 5 && quality_column <= 7;
}

// The pieces depend on each other's tags: Head opens the html and body elements that are closed
// here, and each section closes its own. The print style starts a new page at the coverage and
// holes sections, which goes with this order.
std::string ReportHtml(const DriveReportContent& content) {
  return Head(content) + Header(content) + "<main>\n" + SummarySection(content) +
         CoverageSection(content) + DistributionSection(content) + LevelQualitySection(content) +
         HolesSection(content) + FilesSection(content) +
         "</main>\n<footer><p class=\"note\">Made by <code>daviderez report</code>.</p></footer>\n"
         "</body>\n</html>\n";
}

}  // namespace daviderez
