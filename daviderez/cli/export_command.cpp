/*
 * Handles the export command's three kinds of input: overlay files, a log given with --source, or
 * a cell-site list given with --sites. ReadExportSettings picks the kind, refuses options that
 * belong to another, and returns a variant; RunExportCommand then runs the function for the
 * alternative it holds. Overlay exports are turned into jobs, one output path with its inputs, and
 * all jobs are checked for clashes before the first is written. RunJob streams one job's symbols
 * from the reader to the writer and commits at the end or aborts on the first error.
 */
#include "daviderez/cli/export_command.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <variant>
#include <vector>

#include "common/core/command_line.h"
#include "common/core/plural.h"
#include "common/core/same_file.h"
#include "common/core/text_case.h"
#include "daviderez/cli/command_start.h"
#include "daviderez/cli/drive_export_command.h"
#include "daviderez/cli/output_guard.h"
#include "daviderez/cli/site_export_command.h"
#include "daviderez/core/overlay_export.h"
#include "daviderez/core/overlay_reader.h"

namespace daviderez::cli {

namespace {

namespace fs = std::filesystem;

// The overlay export's options, then the log's.
std::vector<OptionSpec> ExportOptions() {
  std::vector<OptionSpec> options = {
      {"to", OptionSpec::Kind::kValue, "FORMAT",
       "geojson, kml or gpx for overlays; gpkg, geojson, kml, gpx or csv with --source (required)"},
      {"output", OptionSpec::Kind::kFile, "FILE",
       "one file for all overlays; with --source the file instead of the log's name with the "
       "format's ending"},
      {"source", OptionSpec::Kind::kFile, "LOG",
       "export the points that 'daviderez track' with the same options draws from LOG, with "
       "their time, network, RxLev, RxQual, class, colour, note, overlay file and symbol"},
  };
  // Both lists come back by value, so their entries can be moved out. The names must stay distinct
  // across the lists, because RefuseOptionsOf refuses an option by name alone.
  for (OptionSpec& option : DriveExportOptions()) options.push_back(std::move(option));
  for (OptionSpec& option : SiteExportOptions()) options.push_back(std::move(option));
  return options;
}

// Built during static initialisation by calling ExportOptions(), so the option functions must not
// depend on globals that another source file initialises at run time.
const CommandSpec kExportCommand = {
    .program = "daviderez",
    .name = "export",
    .summary = "Writes the markers and texts of overlay files as GeoJSON, KML or GPX: one file\n"
    "beside each overlay, its .ovl ending replaced by the format's, or one file for\n"
    "all with --output. With --source, writes the points of a measurement log's\n"
    "track run instead, for GIS programs; with --sites, those of a cell-site list. A\n"
    "GeoPackage (gpkg) opens in QGIS styled: the drive coloured by class, the sites\n"
    "by region and labelled.",
    .options = ExportOptions(),
    .operands = "FILE.ovl...",
};

// One output and the overlays that go into it.
struct ExportJob {
  std::string output;
  std::vector<std::string> inputs;
};

// `input` with its ".ovl" ending (any letter case) replaced by `extension`,
// or with `extension` added when it has none.
std::string OutputBeside(const std::string& input, std::string_view extension) {
  constexpr std::string_view kOverlayEnding = ".ovl";
  std::string output = input;
  // The size must exceed the ending's, so a path that is just ".ovl" keeps it. With ".kml" as the
  // extension, "m2.OVL" and "m2" both become "m2.kml", and ".ovl" becomes ".ovl.kml".
  if (output.size() > kOverlayEnding.size() &&
      common::EqualsIgnoringCase(std::string_view(output).substr(output.size() - kOverlayEnding.size()),
                                 kOverlayEnding))
    output.resize(output.size() - kOverlayEnding.size());
  return output + std::string(extension);
}

// The endings a file that --output replaces may have.
std::span<const std::string_view> OutputEndings(ExportFormat format) {
  // Static arrays, because the returned span only points at them and is used after this function
  // returns.
  static constexpr std::string_view kGeoJson[] = {".geojson", ".json"};
  static constexpr std::string_view kKml[] = {".kml"};
  static constexpr std::string_view kGpx[] = {".gpx"};
  switch (format) {
    case ExportFormat::kGeoJson: return kGeoJson;
    case ExportFormat::kKml: return kKml;
    case ExportFormat::kGpx: return kGpx;
  }
  return {};
}

std::string FileName(const std::string& path) {
  // For "a/b/m2.ovl" the last slash is at index 3, giving "m2.ovl"; a path without a slash is
  // returned whole.
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a read left out, one line each, on standard error.
void ReportSkipped(const std::string& input, const OverlayReadCounts& counts) {
  const std::string head = "daviderez export: " + input + ": ";
  if (counts.other_kinds > 0)
    std::cerr << head << common::CountOf(counts.other_kinds, "symbol", "symbols")
              << " of another kind than marker (Typ=6) or text (Typ=2) skipped\n";
  if (counts.no_position > 0) {
    std::cerr << head << common::CountOf(counts.no_position, "symbol", "symbols")
              << " without a usable XKoord/YKoord skipped (";
    for (size_t i = 0; i < counts.no_position_names.size(); ++i)
      std::cerr << (i > 0 ? ", " : "") << counts.no_position_names[i];
    // The name list may be shorter than the count: with 5 symbols and 3 names, the three are
    // followed by ", ...".
    if (counts.no_position > static_cast<int64_t>(counts.no_position_names.size()))
      std::cerr << ", ...";
    std::cerr << ")\n";
  }
  if (counts.not_symbols > 0)
    std::cerr << head << common::CountOf(counts.not_symbols, "section", "sections")
              << " that are no symbol (another name, or a repeated one) skipped\n";
}

// Writes the job's output; the symbols written.
StatusOr<int64_t> RunJob(ExportFormat format, const ExportJob& job) {
  OverlayExportWriter writer(format);
  Status s = writer.Open(job.output);
  // The status s carries the first error through the loop: a failed Open skips it, and a failed
  // step ends it before the next overlay is begun.
  for (size_t i = 0; s.ok() && i < job.inputs.size(); ++i) {
    const std::string& input = job.inputs[i];
    s = writer.BeginOverlay(FileName(input));
    if (!s.ok()) break;
    StatusOr<OverlayReadCounts> counts = ReadOverlaySymbols(
        input, [&](const PlacedSymbol& symbol) { return writer.Write(symbol); });
    // The counts may be dereferenced only once their status is ok. What was skipped is told after
    // EndOverlay succeeded, so an overlay that failed gets no such lines.
    s = counts.status();
    if (s.ok()) s = writer.EndOverlay();
    if (s.ok()) ReportSkipped(input, *counts);
  }
  if (s.ok()) s = writer.Commit();
  // A failed Open, overlay or Commit ends here alike, so Abort must cope with a writer in each of
  // those states.
  if (!s.ok()) {
    writer.Abort();
    return s;
  }
  return writer.symbols_written();
}

// What an export of overlay files writes: the format, and the outputs with
// the overlays that go into each.
struct OverlayExportSettings {
  ExportFormat format = ExportFormat::kGeoJson;
  std::vector<ExportJob> jobs;
};

// The export the options ask for: of overlays, of a log, or of a list.
using ExportSettings = std::variant<OverlayExportSettings, DriveExportSettings, SiteExportSettings>;

// An InvalidArgument naming the first of `options_of_another` given: an
// option of another kind of export, which `needs` (the option that asks for
// that kind).
Status RefuseOptionsOf(const ParsedOptions& options,
                       const std::vector<OptionSpec>& options_of_another, std::string_view needs) {
  // Walks the table, not the command line, so with several foreign options the one listed first in
  // the table is named.
  for (const OptionSpec& option : options_of_another)
    if (options.Has(option.name))
      return Status::InvalidArgument("option '--" + std::string(option.name) + "' needs " +
                                     std::string(needs));
  return Status::Ok();
}

// The outputs of an export of `inputs`, each refused when it would replace
// an overlay or take the output of another.
StatusOr<std::vector<ExportJob>> OverlayExportJobs(const ParsedOptions& options,
                                                           ExportFormat format,
                                                           const std::vector<std::string>& inputs) {
  std::vector<ExportJob> jobs;
  if (options.Has("output")) {
    jobs.push_back({options.Value("output"), inputs});
    // Runs ahead of CheckOutputFile, which also compares the output with the inputs, so that an
    // overlay gets this more exact message.
    for (const std::string& input : inputs)
      if (common::SameFile(jobs[0].output, input))
        return Status::InvalidArgument("the output " + jobs[0].output +
                                       " would replace the overlay " + input);
    if (Status s = CheckOutputFile("output", jobs[0].output, OutputEndings(format), inputs);
        !s.ok())
      return s;
  } else {
    for (const std::string& input : inputs)
      jobs.push_back({OutputBeside(input, ExportExtension(format)), {input}});
  }
  // Each output is compared with all inputs, not just its own: for KML, the operands "a.ovl a.kml"
  // give a.ovl the output a.kml, which is the second input, and the export is refused.
  for (size_t i = 0; i < jobs.size(); ++i) {
    for (const std::string& input : inputs)
      if (common::SameFile(jobs[i].output, input))
        return Status::InvalidArgument("the output " + jobs[i].output +
                                       " would replace the overlay " + input);
    // Comparing with earlier jobs only covers each pair once. For KML, "a.ovl" and "a" both give
    // a.kml, so the second is refused.
    for (size_t k = 0; k < i; ++k)
      if (common::SameFile(jobs[i].output, jobs[k].output))
        return Status::InvalidArgument("two overlays would both be written to " + jobs[i].output);
  }
  return jobs;
}

StatusOr<OverlayExportSettings> ReadOverlayExport(const ParsedOptions& options) {
  if (Status s = RefuseOptionsOf(options, DriveExportOptions(), "'--source'"); !s.ok()) return s;
  if (Status s = RefuseOptionsOf(options, SiteExportOptions(), "'--sites'"); !s.ok()) return s;
  OverlayExportSettings settings;
  std::optional<ExportFormat> format = ExportFormatNamed(options.Value("to"));
  if (!format) return Status::InvalidArgument("option '--to' takes geojson, kml or gpx");
  settings.format = *format;
  const std::vector<std::string>& inputs = options.operands();
  if (inputs.empty()) return Status::InvalidArgument("no overlay file given");
  // OutputBeside would turn an empty name into a file named by the extension alone, such as
  // ".kml".
  for (const std::string& input : inputs)
    if (input.empty()) return Status::InvalidArgument("an empty file name was given");
  StatusOr<std::vector<ExportJob>> jobs = OverlayExportJobs(options, *format, inputs);
  if (!jobs.ok()) return jobs.status();
  settings.jobs = std::move(*jobs);
  return settings;
}

// Reads one kind of export's settings into the variant.
template <typename Settings>
StatusOr<ExportSettings> AsExport(StatusOr<Settings> settings) {
  // An error passes through unchanged; a success becomes the variant alternative that
  // RunExportCommand looks for.
  if (!settings.ok()) return settings.status();
  return ExportSettings(std::move(*settings));
}

StatusOr<ExportSettings> ReadExportSettings(const ParsedOptions& options) {
  // Tested first, so the three readers can look up the value of --to without asking whether it was
  // given.
  if (!options.Has("to")) return Status::InvalidArgument("option '--to' is required");
  if (IsDriveExport(options) && IsSiteExport(options))
    return Status::InvalidArgument("options '--source' and '--sites' cannot be given together");
  if (IsSiteExport(options)) {
    // The last argument completes the message: "option '--NAME' needs '--source', not '--sites'".
    if (Status s = RefuseOptionsOf(options, DriveExportOptions(), "'--source', not '--sites'");
        !s.ok())
      return s;
    return AsExport(ReadSiteExport(options));
  }
  if (IsDriveExport(options)) {
    if (Status s = RefuseOptionsOf(options, SiteExportOptions(), "'--sites'"); !s.ok()) return s;
    return AsExport(ReadDriveExport(options));
  }
  return AsExport(ReadOverlayExport(options));
}

int RunOverlayExport(const OverlayExportSettings& settings) {
  for (const ExportJob& job : settings.jobs) {
    StatusOr<int64_t> written = RunJob(settings.format, job);
    // The first failing job ends the command; the outputs of earlier jobs stay, and their lines
    // have been printed.
    if (!written.ok()) return ReportFileError("export", written.status().message());
    std::cout << common::CountOf(*written, "symbol", "symbols") << " written to " << job.output
              << "\n";
  }
  return kExitOk;
}

}  // namespace

int RunExportCommand(std::span<const std::string> args) {
  StartedCommand started = StartCommand(kExportCommand, args, ReadExportSettings);
  // Must come before the settings are used: after --help or a usage error they are the default
  // variant, an overlay export with no jobs, which would run and return kExitOk.
  if (started.ended) return *started.ended;
  if (const auto* drive = std::get_if<DriveExportSettings>(&started.settings))
    return RunDriveExport(*drive);
  if (const auto* sites = std::get_if<SiteExportSettings>(&started.settings))
    return RunSiteExport(*sites);
  return RunOverlayExport(std::get<OverlayExportSettings>(started.settings));
}

}  // namespace daviderez::cli
