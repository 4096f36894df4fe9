/*
 * Runs the cell-site conversion as a batch command. StartCommand takes the option table and
 * ReadSitesSettings and gives back either an exit code or finished settings. RunSiteConversion
 * then does the work and calls back with its object count for the progress line. Its result is
 * printed in a fixed order: the warnings first, then either the error or the summary.
 */
#include "daviderez/cli/sites_command.h"

#include <iostream>

#include "common/core/command_line.h"
#include "common/core/same_file.h"
#include "daviderez/cli/command_start.h"
#include "daviderez/cli/terminal_progress.h"
#include "daviderez/core/site_conversion.h"

namespace daviderez::cli {

namespace {

// The ranges told here for mode and colour are enforced in ReadSitesSettings, so both places must
// change together.
const CommandSpec kSitesCommand = {
    .program = "daviderez",
    .name = "sites",
    .summary = "Converts a cell-site list into map overlay files in the current folder.",
    .options = {
        {"source", OptionSpec::Kind::kFile, "FILE",
         "cell-site list (default " + std::string(kDefaultCellSiteListPath) + ")"},
        {"target", OptionSpec::Kind::kFile, "FILE",
         "overlay file (default " + std::string(kDefaultTargetPath) + ")"},
        {"mode", OptionSpec::Kind::kValue, "0|1|2|3",
         "0 normal single file (default), 1 normal per region, 2 detailed single file, "
         "3 detailed per region"},
        {"with-id", OptionSpec::Kind::kFlag, "", "label sites with their whole id"},
        {"colour", OptionSpec::Kind::kValue, "0..5",
         "marker colour: 0 red (default), 1 green, 2 blue, 3 yellow, 4 black, 5 white"},
    }};

// The run's settings from the options; a target that is the list itself
// would be spoilt by the symbols appended to it.
StatusOr<SiteConversionSettings> ReadSitesSettings(const ParsedOptions& options) {
  SiteConversionSettings settings;
  // The setting's own default is passed in as the fallback, here and for the colour and the paths,
  // so the defaults stay in SiteConversionSettings alone.
  StatusOr<int> mode = common::ReadIntOption(options, "mode", 0, 3, settings.mode);
  if (!mode.ok()) return mode.status();
  settings.mode = *mode;
  StatusOr<int> colour = common::ReadIntOption(options, "colour", 0, 5, settings.colour_index);
  if (!colour.ok()) return colour.status();
  settings.colour_index = *colour;
  settings.source_path = options.Value("source", settings.source_path);
  settings.target_path = options.Value("target", settings.target_path);
  // Compared only after both paths have their final values, so a default path that meets a given
  // one is caught too.
  if (common::SameFile(settings.target_path, settings.source_path))
    return Status::InvalidArgument("the target " + settings.target_path +
                                   " is the cell-site list " + settings.source_path);
  settings.with_id = options.Has("with-id");
  return settings;
}

}  // namespace

int RunSitesCommand(std::span<const std::string> args) {
  StartedCommand started = StartCommand(kSitesCommand, args, ReadSitesSettings);
  // The settings may be used only past this point; a start that ended brings its own exit code.
  if (started.ended) return *started.ended;

  TerminalProgress progress;
  SiteConversionResult result = RunSiteConversion(
      started.settings, [&](int objects) { progress.Show(ObjectsConvertedText(objects)); });
  // Ends the progress line first, so that the warnings start on a line of their own.
  progress.Finish();
  for (const std::string& warning : result.site_warnings) ReportWarning("sites", warning);
  for (const std::string& warning : result.cell_warnings) ReportWarning("sites", warning);
  for (const std::string& warning : result.warnings) ReportWarning("sites", warning);
  // Checked after the warnings, so a failed run still tells what it had noticed.
  if (!result.status.ok()) return ReportFileError("sites", result.status.message());
  std::cout << SiteSummaryText(result) << "\n";
  return kExitOk;
}

}  // namespace daviderez::cli
