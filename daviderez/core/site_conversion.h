#pragma once
// The cell-site conversion: a cell-site list in the Gauss-Krueger grid
// becomes site markers with labels (and, in detailed modes, cell markers) in
// one overlay file or in one file per region.
//
// The cell-site list is described in cell_site_list.h. A run adds to an existing target; at its end every *.ovl file of the
// working folder (by name, case-sensitive), and every other file the run
// wrote, gets its "Overlay" section recounted. A file that is no INI text
// is never written: as the target it ends the run with an error, in the
// recount it is left as it is with a warning.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/status.h"
#include "daviderez/core/cell_site_list.h"
#include "daviderez/core/gauss_krueger.h"

namespace daviderez {

// The entries of the options list, by position.
enum ConversionMode : int {
  kNormalSingleFile = 0,
  kNormalPerRegion = 1,
  kDetailedSingleFile = 2,
  kDetailedPerRegion = 3,
};

// The overlay a run writes unless another is chosen.
inline constexpr std::string_view kDefaultTargetPath = "./viagovl.ovl";

struct SiteConversionSettings {
  std::string source_path = std::string(kDefaultCellSiteListPath);
  std::string target_path = std::string(kDefaultTargetPath);
  int mode = kNormalSingleFile;  // any other value counts as 0
  bool with_id = false;          // label with the whole site id, else the short id
  int colour_index = 0;          // 0..5 in the colour list; the ColourCode is index + 1
  // Asked for the target again before every site in per-region modes, when
  // set, so that a window can change it during a run.
  std::function<std::string()> current_target;
  // Asked before every site and once more before the files are written,
  // when set; true ends the run with nothing written (`stopped`). It may be
  // called from the run's thread while another thread sets what it reads.
  std::function<bool()> stop_requested;
};

// Called after every site with the number of sites processed so far.
using SiteProgress = std::function<void(int objects_converted)>;

struct SiteConversionResult {
  common::Status status;  // the first file error, which ended the run
  int objects = 0;        // sites processed
  // One text per file of the folder that the recount left as it was because
  // it is no INI text, naming the file: "Left unchanged ./x.ovl: ...".
  std::vector<std::string> warnings;
  // One text per cell value read that is not two 7-digit numbers, each time
  // it is read (CellPositionWarning).
  std::vector<std::string> cell_warnings;
  // Sites that got no marker, and why: no cell position, or cells whose
  // centre cannot be worked out (they stand on one line or at one point).
  int sites_without_cells = 0;
  int sites_on_a_line = 0;
  // Sites whose id stands more than once in the list: each time is a marker.
  int sites_repeated = 0;
  // One text per such site: "site 262-01-1234: no marker, no cell position",
  // "site 262-01-1234: 2 markers, it stands 2 times in the list".
  std::vector<std::string> site_warnings;
  bool stopped = false;  // stop_requested ended the run: no file was written
};

// Runs a whole conversion in the current working folder's context, with
// overlay documents of its own (site_overlay_set.h). Files saved before an
// error stay as they are. A source list that is not there or is no INI
// text ends the run before anything is written (LoadCellSiteList), and so
// does a stop asked for before the files are written; once writing has
// begun the run goes on to its end.
SiteConversionResult RunSiteConversion(const SiteConversionSettings& settings,
                                       const SiteProgress& progress);

// The status text after `objects` sites: "12 objects converted.".
std::string ObjectsConvertedText(int objects);

// The closing line of a run: ObjectsConvertedText, followed by
// " 2 sites got no marker (1 without a cell position, 1 whose cells stand on
// one line)." and " 1 site got more than one marker (see warnings)." when
// that happened, and by " 2 cell values unclear (see warnings)." when cell
// values were not two 7-digit numbers.
std::string SiteSummaryText(const SiteConversionResult& result);

// Characters 1 to 3 of a site id (the whole id when shorter).
std::string_view RegionCode(std::string_view site_id);
// A site's label: the whole id with `with_id`, else its short id, characters
// 6 to 9 (shorter or empty for a shorter id).
std::string_view SiteLabelText(std::string_view site_id, bool with_id);

// One cell's grid position; an easting of 0 means the cell is missing.
struct CellPosition {
  int32_t easting = 0;
  int32_t northing = 0;
};

// Reads a 14-character cell value: characters 1-7 the easting, 8-14 the
// northing, each a signed integer with optional leading blanks, else 0.
CellPosition ParseCellPosition(std::string_view value);

// Whether the first 14 characters of `value` are two 7-digit numbers, the
// only form a user means: "4597300 5822800" reads northing 582280 and puts
// the site 5,300 km away.
bool IsPlainCellPosition(std::string_view value);

// The warning for a value that is not plain: "site HAM0112301, CellA=
// 4597300 5822800: not two 7-digit numbers; read as easting 4597300,
// northing 582280".
std::string CellPositionWarning(std::string_view site_id, std::string_view key,
                                std::string_view value);

// The site's grid position from its cells (see the .cpp), or nullopt when
// the site gets no marker.
std::optional<CellPosition> SitePosition(const CellPosition& a, const CellPosition& b,
                                         const CellPosition& c);

// The target path with `region_code` put before its last four characters
// ("./viagovl.ovl" + "ABC" gives "./viagovlABC.ovl"). Characters of the code
// that would change the folder ("/" and NUL, or a name that would read "."
// or "..") become "_".
std::string RegionFilePath(const std::string& target_path, std::string_view region_code);

}  // namespace daviderez
