#pragma once
// What a track run is summed up by, on the terminal and in its coverage
// picture: the values of each colour class, the records per class, the
// files written and the settings used.

#include <array>
#include <cstdint>
#include <string>

#include "daviderez/core/colour_classes.h"
#include "daviderez/core/track_conversion.h"

namespace daviderez {

// The values that fall into class `colour_class` (1..7) as a person reads
// them. RxLev borders are magnitudes of dBm, shown as levels: "below -80 dBm",
// "-80 to -75 dBm", "-56 dBm", "-50 dBm and above"; other sources: "above 6",
// "5 to 6", "1 and below". A class that no value can reach (two equal
// borders) gives "none".
std::string ClassValuesText(int colour_class, const Borders& borders, DataSource source);

// "black", ..., "none" for code 0, "code 12" for one outside the table.
std::string ColourNameOf(int colour_code);

// The records per class as a small table, one line per class, then the total:
//   class  values             colour   records
//       1  below -80 dBm      black          3
//   ...
//          total                            89
std::string ClassCountTable(const std::array<int64_t, 7>& counts, const Borders& borders,
                            const ClassColours& colours, DataSource source);

// One track run as its picture names it.
struct TrackRunSummary {
  std::string log_path;
  std::string file_prefix;  // TrackRunResult::file_prefix
  int file_count = 0;
  TrackRunSettings run;
  TrackRecordSettings record;  // as they stood at the end of the run
};

// "./T1 - 26202 - 01.ovl", or "./T1 - 26202 - 01.ovl to 03.ovl (3 files)".
std::string OverlayFilesText(const TrackRunSummary& summary);

// The settings in one line: "RxLev, borders -80 -74 -68 -62 -56 -50,
// symbol size 16, at most 500 symbols per file, hysteresis off, position
// filter off, network filter off".
std::string TrackSettingsText(const TrackRunSummary& summary);

}  // namespace daviderez
