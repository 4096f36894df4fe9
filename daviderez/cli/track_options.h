#pragma once
// The options of a track run on the command line and how they become the
// run's settings. "daviderez track" and "daviderez report" both read them
// from here, so that a report describes exactly the run that the same
// options make.

#include <optional>
#include <string>
#include <vector>

#include "common/core/command_line.h"
#include "daviderez/core/colour_classes.h"
#include "daviderez/core/coverage_layout.h"
#include "daviderez/core/track_conversion.h"

namespace daviderez::cli {

struct TrackCommandSettings {
  TrackRunSettings run;
  TrackRecordSettings record;
  PictureSize picture_size;
  // The built-in scheme the borders and colours come from unless given.
  const ColourScheme* scheme = &BuiltInSchemes()[0];
};

// The track command's options, in the order its usage lists them.
const std::vector<common::OptionSpec>& TrackOptions();

// The settings `options` give (names from TrackOptions; any not given
// keep their defaults); an InvalidArgument for a value out of its range or
// of the wrong form. The picture's file is the caller's to check.
common::StatusOr<TrackCommandSettings> ReadTrackSettings(const common::ParsedOptions& options);

// Why a run found nothing to read: kNoInputMessage, with the log's name
// (and that it is a folder, when it is one).
std::string NoInputText(const std::string& log_path);

// A NotFound naming the --output-dir of `options` when that is no folder
// (nothing is written then); Ok when it is one or is not given.
common::Status CheckOutputFolder(const common::ParsedOptions& options);

}  // namespace daviderez::cli
