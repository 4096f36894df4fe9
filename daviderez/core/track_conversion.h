#pragma once
// The track conversion: every measurement of the log (measurement_log.h)
// that passes the record filters becomes a dot in its class colour
// (colour_classes.h), followed by a label when it carries a note. The
// symbols go into numbered overlay files of the working folder,
//   "<name of the first line> - <its network> - 01.ovl", "... - 02.ovl", ...
// with at most a set number of symbols per file.
//
// A run reads some settings once, at its start, and asks a settings source
// for the others before every record, so that a window's controls can change
// while the run goes on. Everything runs on the caller's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/status.h"
#include "daviderez/core/colour_classes.h"
#include "daviderez/core/measurement_log.h"
#include "daviderez/core/track_overlay_stream.h"
#include "daviderez/core/track_symbol_sink.h"

namespace daviderez {

inline constexpr std::string_view kNoInputMessage = "Nothing to do. No input file found.";
inline constexpr std::string_view kNoInputCaption = "ERROR: No input data";

// The log a run looked for and found nothing to read in, for the no-input
// message: its path, and ": is a folder" when it is one.
std::string NoInputPlace(const std::string& log_path);

// Settings a run reads at every record.
struct TrackRecordSettings {
  bool position_filter = false;
  bool network_filter = false;
  // The network the filter keeps; empty: the network of the log's first line.
  std::string network_code;
  DataSource data_source = DataSource::kRxLev;
  Borders borders = {80, 74, 68, 62, 56, 50};
  ClassColours class_colours = {5, 6, 3, 9, 2, 4, 1};
  bool hysteresis = false;
  int symbol_size = 16;  // 1 to 40
};

// Gives a run its per-record settings. The returned reference must stay
// valid until the next call.
class TrackSettingsSource {
 public:
  virtual ~TrackSettingsSource() = default;
  virtual const TrackRecordSettings& CurrentSettings() = 0;
};

// A source whose settings never change during a run (the command line).
class FixedTrackSettings : public TrackSettingsSource {
 public:
  explicit FixedTrackSettings(TrackRecordSettings settings) : settings_(std::move(settings)) {}
  const TrackRecordSettings& CurrentSettings() override { return settings_; }

 private:
  TrackRecordSettings settings_;
};

// Settings a run reads once, when it starts.
struct TrackRunSettings {
  int max_symbols_per_file = 500;  // below 1: no limit
  int hysteresis_length = 3;       // H, 0 to 10
  int distance_threshold_m = 18;   // position filter, 0 to 50
  // The log read, and the folder the numbered files go into (which must
  // exist): by default the working folder's log and the working folder.
  std::string log_path = std::string(kMeasurementLogPath);
  std::string output_folder = ".";
  // The hysteresis's change counter as the previous run left it
  // (TrackRunResult::hysteresis_changes): it outlives runs
  // (colour_classes.h). 0 for a first run.
  int hysteresis_changes = 0;
};

// Why the record filters kept a record from being drawn. A record without
// coordinates counts as such whatever the position filter said of it.
enum class RecordDrop { kNone, kPositionFilter, kNoCoordinates };

// One run's reading, filtering and colouring of records. The settings
// source and the change counter must outlive the object. Not copyable.
class TrackConversion {
 public:
  TrackConversion(const TrackRunSettings& run, TrackSettingsSource& settings,
                  int& hysteresis_changes);
  TrackConversion(const TrackConversion&) = delete;
  TrackConversion& operator=(const TrackConversion&) = delete;

  // Opens `source` and takes the name stem and the reference network from
  // its first line, then goes back to the first line. No log (`source`
  // null) is NotFound; a log that cannot be read or is no text (a NUL byte
  // in its first line) an IoError naming the file and the cause.
  common::Status OpenMeasurementLog(std::unique_ptr<LogByteSource> source,
                                    std::string name = std::string(kMeasurementLogPath));
  // Reads the next line into record(), asking the settings source first:
  // true when it did, false at the end of the log. An error when the log
  // cannot be read, or at a line that holds a NUL byte: the file is then no
  // text after all ("Cannot read file LOG: not a text file (a NUL byte in
  // line N)"), and not_text() says so. Once failed, it gives that error.
  common::StatusOr<bool> ReadMeasurementRecord();
  // Whether record() is to be drawn: position filter, network filter (which
  // may set the measured value to 127), coordinate check, in this order.
  bool PassesRecordFilters();
  // What the last PassesRecordFilters found: why it said no, and whether the
  // network filter set the value of another network's record to class 1.
  RecordDrop dropped_by() const { return dropped_by_; }
  bool other_network() const { return other_network_; }
  // The colour code of record() (0: not drawn), with hysteresis when on.
  int ClassColour();
  void CloseMeasurementLog() { log_.reset(); }

  const MeasurementRecord& record() const { return record_; }
  const TrackRecordSettings& record_settings() const { return *current_; }
  // Field 0 of the first line; its field 7 cut to five characters.
  const std::string& name_stem() const { return name_stem_; }
  const std::string& reference_network() const { return reference_network_; }
  // The line ReadMeasurementRecord stopped at held a NUL byte.
  bool not_text() const { return !not_text_.ok(); }

 private:
  TrackRunSettings run_;
  TrackSettingsSource& settings_;
  const TrackRecordSettings* current_ = nullptr;
  Hysteresis hysteresis_;
  std::unique_ptr<MeasurementLogReader> log_;
  std::string log_name_;
  int64_t line_number_ = 0;  // of the line read last
  common::Status not_text_;
  MeasurementRecord record_;
  RecordDrop dropped_by_ = RecordDrop::kNone;
  bool other_network_ = false;
  std::string name_stem_;
  std::string reference_network_;
  bool has_reference_position_ = false;
  GeoPosition reference_position_;
};

// The planar distance in metres between two positions in degrees on a
// sphere of radius 6 370 000 m, longitude scaled by the mean latitude.
double TrackDistanceMetres(const GeoPosition& a, const GeoPosition& b);

// A name part taken from the log made safe for a file name: "/" and NUL
// become "_".
std::string SafeNamePart(std::string_view text);

// "1234 / 3": symbols written, then the number of the file being written.
std::string TrackStatusText(int64_t total, int file_number);

struct TrackProgress {
  int64_t total = 0;    // symbols written so far
  int file_number = 0;  // the file being written
};

// Called after every log line, and once more after the last.
using TrackProgressCallback = std::function<void(const TrackProgress&)>;
// Opens the log; nullptr when there is none.
using LogOpener = std::function<std::unique_ptr<LogByteSource>()>;

// A dot just written: its record, the class 1..7 of its measured value, and
// the colour code written (with hysteresis it may be another class's).
struct TrackDot {
  const MeasurementRecord& record;
  int colour_class;
  int colour_code;
};
using TrackDotCallback = std::function<void(const TrackDot&)>;

// A log line just read and what the run made of it.
struct TrackRecordOutcome {
  const MeasurementRecord& record;
  RecordDrop dropped_by;
  bool other_network;  // the network filter put it into class 1
  int colour_class;    // 1..7 of its measured value; 0 when dropped
  int colour_code;     // the colour written; 0 when no dot was written
};
using TrackRecordCallback = std::function<void(const TrackRecordOutcome&)>;

struct TrackRunResult {
  enum class Outcome {
    kConverted,  // the whole log converted
    kNoInput,    // no log: nothing written, show kNoInputMessage
    kFailed,     // a file could not be read or written: see status
    kStopped,    // stop_requested ended the run: the file being written was dropped
  };
  Outcome outcome = Outcome::kConverted;
  common::Status status;
  // The last progress reported; meaningful unless kNoInput. After kStopped
  // the files before progress.file_number are complete and that one was
  // dropped.
  TrackProgress progress;
  // What this run left on disk: the numbered files it saved, 1 to
  // saved.file_number, and the symbols in them; progress itself when
  // converted.
  TrackProgress saved;
  // The numbered files are NumberedFilePath(file_prefix, 1 .. progress.file_number);
  // empty for kNoInput.
  std::string file_prefix;
  // The hysteresis's change counter at the run's end, for the next run.
  int hysteresis_changes = 0;
};

// What a run tells its caller, and where it reads the log; each may be empty.
struct TrackRunHooks {
  TrackProgressCallback progress;  // after every log line, and once more after the last
  TrackDotCallback on_dot;         // every dot written
  TrackRecordCallback on_record;   // every log line, after its symbols
  LogOpener open_log;              // empty: the file at the run's log path
  // Asked before every log line; true ends the run with kStopped. It may be
  // called from the run's thread while another thread sets what it reads.
  std::function<bool()> stop_requested;
};

// Runs a whole conversion into the run's output folder, through a stream of
// its own (track_overlay_stream.h). A read error of the log ends the run
// after the file being written has been saved; a write error, a line with a
// NUL byte, or a stop asked for, ends it at once, and the file being written
// is dropped (one of its name on disk stays as it was). Files saved before
// stay. The first file is started at the first record with a position (both
// coordinate texts): a log without one writes nothing and fails with "no
// record with a position in LOG".
TrackRunResult MakeTrackOverlay(const TrackRunSettings& run, TrackSettingsSource& settings,
                                const TrackRunHooks& hooks = {});

// The same run with its symbols going to `sink`: with a TrackSymbolCounter
// nothing is written and the result and every hook are those of the run
// MakeTrackOverlay would make.
TrackRunResult RunTrackConversion(const TrackRunSettings& run, TrackSettingsSource& settings,
                                  const TrackRunHooks& hooks, TrackSymbolSink& sink);

// The numbered files of `prefix` above number `written`, in number order:
// files that an earlier run left in the folder. A run writes 01 to
// `written` and deletes nothing, so these stand beside its files as if they
// belonged to it. Only names NumberedFilePath gives count.
std::vector<std::string> LeftoverNumberedFiles(const std::string& prefix, int written);

// The prefix of a run's numbered files: the folder, then
// "<name stem> - <network> - ", both made safe (SafeNamePart).
std::string TrackFilePrefix(std::string_view output_folder, std::string_view name_stem,
                            std::string_view network);

}  // namespace daviderez
