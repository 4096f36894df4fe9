// Fuzz target: a measurement log through the drive-test report (the counted
// track run, the figures, the page), without pictures. Input: bytes 0-1 the
// options, as for the track target, then the log. Properties: every line
// is counted once under what became of it; the page is valid UTF-8, every
// "<" in it opens one of the page's own elements; the page does not
// depend on the process locale.

#include <clocale>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "common/core/testing/comma_locale.h"
#include "common/core/testing/fuzz_check.h"
#include "daviderez/core/drive_report.h"
#include "daviderez/core/testing/memory_log.h"
#include "common/core/utf8_text.h"

namespace {

using daviderez::TrackRunResult;

// Runs the conversion into a counter instead of files while the record hook feeds the statistics,
// so the same records are tallied along two paths that can be compared.
void CheckFigures(const daviderez::DriveReportSettings& settings, std::string_view log) {
  daviderez::DriveStatistics statistics(daviderez::ReportClasses(settings));
  daviderez::TrackRunHooks hooks;
  hooks.open_log = [&] { return std::make_unique<daviderez::testing::MemoryLog>(std::string(log)); };
  hooks.on_record = [&](const daviderez::TrackRecordOutcome& outcome) { statistics.Add(outcome); };
  daviderez::FixedTrackSettings record(settings.record);
  daviderez::TrackSymbolCounter counter;
  const TrackRunResult result = daviderez::RunTrackConversion(settings.run, record, hooks, counter);
  // A run that did not convert has no complete figures to compare.
  if (result.outcome != TrackRunResult::Outcome::kConverted) return;
  const daviderez::DriveFigures f = statistics.Finish();
  FUZZ_CHECK(f.records_read == f.records_drawn + f.dropped_by_position + f.dropped_no_coordinates +
                                   f.not_drawn_no_colour);
  // The class sums come from the hook, the dots from the sink. Labels are left out because they
  // are extra symbols, not further records.
  int64_t by_class = 0, symbols = 0;
  for (int64_t records : f.class_records) by_class += records;
  FUZZ_CHECK(by_class == f.records_drawn);
  for (const daviderez::OverlayFileCount& file : counter.files()) symbols += file.dots;
  FUZZ_CHECK(symbols == f.records_drawn);
  for (const daviderez::CoverageHole& hole : f.holes) FUZZ_CHECK(hole.metres > settings.hole_metres);
}

// Builds the page and checks its markup. A run that does not convert gives an empty string, so the
// caller's comparison also catches a locale that changes the outcome.
std::string Page(const daviderez::DriveReportSettings& settings, std::string_view log) {
  daviderez::DriveReportHooks hooks;
  hooks.open_log = [&] { return std::make_unique<daviderez::testing::MemoryLog>(std::string(log)); };
  const daviderez::DriveReportResult result = daviderez::MakeDriveReport(settings, hooks, nullptr);
  if (result.run.outcome != TrackRunResult::Outcome::kConverted) return {};
  const std::string& html = result.html;
  FUZZ_CHECK(common::FileNameAsUtf8(html) == html);
  static const std::set<std::string> made = {
      "html", "head", "meta", "title", "style", "body", "header", "h1", "h2", "h3", "p", "strong",
      "main", "section", "div", "table", "tr", "th", "td", "span", "figure", "img", "figcaption", "svg",
      "line", "text", "rect", "br", "code", "footer"};
  // The name runs from "<" to the next space or ">", so "<td class=" gives "td". A "<" copied raw
  // from the log fails here unless an allowed name follows it.
  for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    if (html.compare(at, 2, "</") == 0 || html.compare(at, 9, "<!DOCTYPE") == 0) continue;
    const size_t end = html.find_first_of(" >", at);
    FUZZ_CHECK(end != std::string::npos && made.count(html.substr(at + 1, end - at - 1)) > 0);
  }
  return html;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view log(reinterpret_cast<const char*>(data) + 2, size - 2);
  daviderez::DriveReportSettings settings;
  // The options share bits, so they do not vary independently. With data[0] = 0xC0 the file limit
  // is 0, the hysteresis length is 24 % 11 = 2, and hysteresis and the kRxQual source are both on.
  settings.run.max_symbols_per_file = data[0] & 7;
  settings.run.hysteresis_length = (data[0] >> 3) % 11;
  settings.run.distance_threshold_m = data[1] % 51;
  settings.record.position_filter = data[1] & 0x40;
  settings.record.network_filter = data[1] & 0x80;
  settings.record.hysteresis = data[0] & 0x80;
  if (data[0] & 0x40) {
    settings.record.data_source = daviderez::DataSource::kRxQual;
    settings.record.borders = {7, 6, 5, 4, 3, 2};
    settings.other_borders = {80, 74, 68, 62, 56, 50};
  }
  // Gives 0 to 200 in steps of 50; data[1] = 64 gives 4 * 50 = 200.
  settings.hole_metres = (data[1] % 5) * 50;

  // Fixes the locale for the reference page, which must not depend on the environment.
  std::setlocale(LC_ALL, "C");
  CheckFigures(settings, log);
  const std::string plain = Page(settings, log);
  // The comma locale lives as long as this if statement, so the second page is built under it.
  // Where none is available, the comparison is skipped.
  if (const common::testing::ScopedCommaLocale comma; comma.available()) {
    FUZZ_CHECK(comma.ok());
    FUZZ_CHECK(Page(settings, log) == plain);
  }
  return 0;
}
