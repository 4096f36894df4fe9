// Fuzz target: a measurement log through the whole track conversion (reader,
// filters, colour classes, hysteresis, numbered files), in a scratch folder,
// once under the C locale and once under a decimal-comma locale. Input:
// bytes 0-1 the options, then the log. Properties: the run converts the
// whole log, every file written is a whole overlay (overlay_check.h), and
// both runs write the same bytes.

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "common/core/testing/comma_locale.h"
#include "common/core/testing/fuzz_check.h"
#include "common/core/testing/fuzz_folder.h"
#include "daviderez/core/testing/memory_log.h"
#include "daviderez/core/track_conversion.h"
#include "daviderez/fuzz/overlay_check.h"

namespace {


// The files a run leaves, by name.
std::map<std::string, std::string> RunIn(const std::filesystem::path& folder,
                                         const daviderez::TrackRunSettings& run,
                                         const daviderez::TrackRecordSettings& record,
                                         std::string_view log) {
  daviderez::FixedTrackSettings settings(record);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  daviderez::TrackRunHooks hooks;
  hooks.open_log = [&] { return std::make_unique<daviderez::testing::MemoryLog>(std::string(log)); };
  const daviderez::TrackRunResult result =
      daviderez::MakeTrackOverlay(run, settings, hooks);
  std::filesystem::current_path(previous);
  // The files are named after the log's first field: a name longer than the
  // file system allows ends the run with that error, as it should.
  const bool name_too_long =
      result.outcome == daviderez::TrackRunResult::Outcome::kFailed &&
      result.status.message().ends_with(std::string(": ") + std::strerror(ENAMETOOLONG));
  // A log with a NUL byte anywhere is no text: refused before the first
  // file, or ended at that line with the file being written dropped.
  const bool refused_as_binary =
      result.outcome == daviderez::TrackRunResult::Outcome::kFailed &&
      (result.status.message().ends_with("not a text file (it holds a NUL byte)") ||
       result.status.message().find("not a text file (a NUL byte in line ") != std::string::npos) &&
      log.find('\0') != std::string_view::npos;
  // Nor does a log without a record with a position write anything.
  const bool no_position = result.outcome == daviderez::TrackRunResult::Outcome::kFailed &&
                           result.status.message().starts_with("no record with a position in ");
  FUZZ_CHECK(result.outcome == daviderez::TrackRunResult::Outcome::kConverted || name_too_long ||
             refused_as_binary || no_position);
  if (no_position || (refused_as_binary && result.saved.file_number == 0))
    FUZZ_CHECK(std::filesystem::is_empty(folder));
  daviderez::fuzzing::CheckOverlaysIn(folder, /*numeric_coordinates=*/false);
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string((std::istreambuf_iterator<char>(in)), {});
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view log(reinterpret_cast<const char*>(data) + 2, size - 2);
  daviderez::TrackRunSettings run;
  run.max_symbols_per_file = data[0] & 7;  // 0: no limit; small limits make many files
  run.hysteresis_length = (data[0] >> 3) % 11;
  run.distance_threshold_m = data[1] % 51;
  daviderez::TrackRecordSettings record;
  record.position_filter = data[1] & 0x40;
  record.network_filter = data[1] & 0x80;
  record.hysteresis = data[0] & 0x80;
  record.data_source =
      (data[0] & 0x40) ? daviderez::DataSource::kRxQual : daviderez::DataSource::kRxLev;
  if (record.data_source == daviderez::DataSource::kRxQual) record.borders = {7, 6, 5, 4, 3, 2};

  std::setlocale(LC_ALL, "C");
  const auto plain = RunIn(common::testing::EmptyFuzzFolder("track-c"), run, record, log);
  if (const common::testing::ScopedCommaLocale comma; comma.available()) {
    FUZZ_CHECK(comma.ok());
    const auto in_comma = RunIn(common::testing::EmptyFuzzFolder("track-de"), run, record, log);
    FUZZ_CHECK(in_comma == plain);
  }
  return 0;
}
