/*
 * Turns a cell-site list into overlay markers: each section of the list is a site with up to three
 * cell positions, from which one site position is worked out. RunSiteConversion takes a SiteRun
 * through a fixed order: open the target, convert each site, note the repeated ids, recount.
 * Markers stay in memory until the recount writes the files, so a stop before it drops them.
 * Trouble with a single site becomes a warning in the result, while a file that fails ends the
 * run.
 */
#include "daviderez/core/site_conversion.h"

#include "common/core/plural.h"
#include "common/core/same_file.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "common/core/ini_document.h"
#include "common/core/number_text.h"
#include "daviderez/core/site_overlay_set.h"

namespace daviderez {
namespace {

using common::Status;
namespace fs = std::filesystem;

constexpr char kCellLetters[3] = {'a', 'b', 'c'};

// A field that does not parse becomes 0, and an easting of 0 means "no cell" to the callers.
int32_t ParseGridField(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  return common::ParseInt32Or(field, 0);
}

// Circumcentre of three cells, worked relative to the smallest coordinates
// and in exact integers; a zero divisor (cells on one line) gives 0.
std::optional<CellPosition> Circumcentre(const CellPosition (&cells)[3]) {
  using Wide = __int128;
  Wide min_e = std::min({cells[0].easting, cells[1].easting, cells[2].easting});
  Wide min_n = std::min({cells[0].northing, cells[1].northing, cells[2].northing});
  Wide x[3], y[3], s[3];
  for (int k = 0; k < 3; ++k) {
    x[k] = cells[k].easting - min_e;
    y[k] = cells[k].northing - min_n;
    s[k] = x[k] * x[k] + y[k] * y[k];
  }
  // Both divisors are four times the triangle's signed area, with opposite signs, so they are zero
  // together. Cells at offsets (0,0), (6,0) and (0,8) give 96 and -96, and the quotients 288/96
  // and -384/-96 put the centre at offset (3,4).
  Wide e_divisor = 2 * (x[0] * (y[1] - y[2]) + x[1] * (y[2] - y[0]) + x[2] * (y[0] - y[1]));
  Wide n_divisor = 2 * (y[0] * (x[1] - x[2]) + y[1] * (x[2] - x[0]) + y[2] * (x[0] - x[1]));
  Wide easting = 0;
  Wide northing = 0;
  if (e_divisor != 0)
    easting = (s[0] * (y[1] - y[2]) + s[1] * (y[2] - y[0]) + s[2] * (y[0] - y[1])) / e_divisor +
              min_e;
  if (n_divisor != 0)
    northing = (s[0] * (x[1] - x[2]) + s[1] * (x[2] - x[0]) + s[2] * (x[0] - x[1])) / n_divisor +
               min_n;
  // A zero divisor left its coordinate at 0, which is how cells on one line end up without a
  // position. Two cells on the same spot count as that too.
  if (easting == 0 || northing == 0) return std::nullopt;
  return CellPosition{static_cast<int32_t>(easting), static_cast<int32_t>(northing)};
}

// Every regular *.ovl file of the working folder, by name.
std::vector<std::string> OverlayFilesOfWorkingFolder() {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty loop and no exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(".", ec)) {
    std::string name = entry.path().filename().string();
    // The length check comes first, or size() - 4 would wrap for a short name. Case matters:
    // "A.OVL" is left out.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".ovl") == 0 &&
        entry.is_regular_file(ec))
      names.push_back(name);
  }
  // A directory is listed in no fixed order; sorting makes the order of the recount and of its
  // warnings repeatable.
  std::sort(names.begin(), names.end());
  for (std::string& name : names) name.insert(0, "./");
  return names;
}

// What a recount gave: one warning per file it left as it was, and why it
// stopped when a file could not be recounted (the warnings of the files
// before that one are kept, to be told ahead of the error).
struct Recount {
  std::vector<std::string> warnings;
  Status status;
};

// Recounts and writes every file the run holds, each once, then every other
// overlay of the working folder; stops at the first file that fails.
Recount RecountAll(SiteOverlaySet& overlays) {
  std::vector<std::string> paths = overlays.HeldPaths();
  // Paths are compared in canonical form, so "T.ovl" from the run and "./T.ovl" from the folder
  // count as one file and it is not recounted twice.
  std::set<fs::path> listed;
  std::error_code ec;
  for (const std::string& path : paths) listed.insert(fs::weakly_canonical(path, ec));
  for (const std::string& path : OverlayFilesOfWorkingFolder())
    if (listed.insert(fs::weakly_canonical(path, ec)).second) paths.push_back(path);
  Recount recount;
  for (const std::string& path : paths) {
    common::StatusOr<std::string> warning = overlays.SymbolRecount(path);
    if (!warning.ok()) {
      recount.status = warning.status();
      break;
    }
    if (!warning->empty()) recount.warnings.push_back(std::move(*warning));
  }
  return recount;
}

}  // namespace

std::string ObjectsConvertedText(int objects) {
  return std::to_string(objects) + " objects converted.";
}

namespace {

// "1 site", "2 sites".
std::string Sites(int count) { return common::CountOf(count, "site", "sites"); }

}  // namespace

// With 12 objects, 2 sites without cells and 1 on a line this gives "12 objects converted. 3 sites
// got no marker (2 without a cell position, 1 whose cells stand on one line)."
std::string SiteSummaryText(const SiteConversionResult& result) {
  std::string text = ObjectsConvertedText(result.objects);
  const int without_marker = result.sites_without_cells + result.sites_on_a_line;
  if (without_marker > 0) {
    text += " " + Sites(without_marker) + " got no marker (";
    if (result.sites_without_cells > 0)
      text += std::to_string(result.sites_without_cells) + " without a cell position";
    if (result.sites_without_cells > 0 && result.sites_on_a_line > 0) text += ", ";
    if (result.sites_on_a_line > 0)
      text += std::to_string(result.sites_on_a_line) + " whose cells stand on one line";
    text += ").";
  }
  if (result.sites_repeated > 0)
    text += " " + Sites(result.sites_repeated) + " got more than one marker (see warnings).";
  // This counts values, not sites: one site can add up to three.
  const size_t unclear = result.cell_warnings.size();
  if (unclear > 0)
    text += " " + common::CountOf(unclear, "cell value", "cell values") +
            " unclear (see warnings).";
  return text;
}

bool IsPlainCellPosition(std::string_view value) {
  if (value.size() < 14) return false;
  return common::AllDigits(value.substr(0, 14));
}

std::string CellPositionWarning(std::string_view site_id, std::string_view key,
                                std::string_view value) {
  // Parsed the same way as for the marker, so the warning tells the numbers in use: "123456" reads
  // as easting 123456, northing 0.
  const CellPosition read = ParseCellPosition(value);
  return "site " + std::string(site_id) + ", " + std::string(key) + "=" + std::string(value) +
         ": not two 7-digit numbers; read as easting " + std::to_string(read.easting) +
         ", northing " + std::to_string(read.northing);
}

// "35650005935000" gives easting 3565000 and northing 5935000. The size check is needed because
// substr throws when it starts past the end, whereas a length that runs over is merely cut.
CellPosition ParseCellPosition(std::string_view value) {
  return {ParseGridField(value.substr(0, 7)),
          ParseGridField(value.size() > 7 ? value.substr(7, 7) : std::string_view())};
}

std::optional<CellPosition> SitePosition(const CellPosition& a, const CellPosition& b,
                                         const CellPosition& c) {
  const CellPosition cells[3] = {a, b, c};
  int present = 0;
  int64_t sum_e = 0;
  int64_t sum_n = 0;
  for (const CellPosition& cell : cells) {
    if (cell.easting != 0) ++present;
    // A missing cell's northing still counts in the sums.
    sum_e += cell.easting;
    sum_n += cell.northing;
  }
  // Two cells give the midpoint with the fraction cut: eastings 3565000 and 3565101 give 3565050.
  switch (present) {
    case 3: return Circumcentre(cells);
    case 2: return CellPosition{static_cast<int32_t>(sum_e / 2), static_cast<int32_t>(sum_n / 2)};
    case 1: return CellPosition{static_cast<int32_t>(sum_e), static_cast<int32_t>(sum_n)};
    default: return std::nullopt;
  }
}

// "./T.ovl" with code "123" becomes "./T123.ovl": the code goes ahead of the last four characters,
// or to the front of a path of four or fewer. A slash in the code would name a folder and a NUL
// would end the path early in a C call, so both become "_".
std::string RegionFilePath(const std::string& target_path, std::string_view region_code) {
  std::string code(region_code);
  std::replace(code.begin(), code.end(), '/', '_');
  std::replace(code.begin(), code.end(), '\0', '_');
  size_t at = target_path.size() > 4 ? target_path.size() - 4 : 0;
  std::string path = target_path.substr(0, at) + code + target_path.substr(at);
  // The path component that now holds the code must not read "." or "..".
  size_t slash = at == 0 ? std::string::npos : path.rfind('/', at - 1);
  size_t begin = slash == std::string::npos ? 0 : slash + 1;
  size_t end = path.find('/', at + code.size());
  std::string_view component = std::string_view(path).substr(begin, end - begin);
  // Only the code's own characters are overwritten: target "/a" with code ".." would give "../a"
  // and becomes "__/a".
  if (!code.empty() && (component == "." || component == ".."))
    std::fill_n(path.begin() + at, code.size(), '_');
  return path;
}

namespace {

// One run of RunSiteConversion: the overlays it writes into and what it
// has found so far, site by site.
class SiteRun {
 public:
  // Both arguments are kept by reference and must outlive the run. A mode outside 0 to 3 falls
  // back to kNormalSingleFile.
  SiteRun(const SiteConversionSettings& settings, SiteConversionResult& result)
      : settings_(settings), result_(result) {
    const int mode =
        (settings.mode >= 0 && settings.mode <= 3) ? settings.mode : kNormalSingleFile;
    per_region_ = mode == kNormalPerRegion || mode == kDetailedPerRegion;
    detailed_ = mode == kDetailedSingleFile || mode == kDetailedPerRegion;
    // Index 0 to 5 becomes "1" to "6"; values outside are pulled to the nearer end.
    colour_code_ = std::to_string(std::clamp(settings.colour_index, 0, 5) + 1);
  }

  Status OpenTarget() { return overlays_.OpenForAppend(settings_.target_path); }
  // Writes the markers of one site of `list` (in memory until the recount).
  Status ConvertSite(const common::IniDocument& list, const std::string& site_id);
  // One warning for each site id that got more than one marker.
  void NoteRepeatedSites();
  // The recount's warnings go to the result even when it fails.
  Status RecountFiles() {
    Recount recount = RecountAll(overlays_);
    result_.warnings = std::move(recount.warnings);
    return recount.status;
  }

 private:
  using SiteCells = std::array<CellPosition, 3>;

  SiteCells ReadCells(const common::IniDocument& list, const std::string& site_id);
  void WriteMarkers(const std::string& site_id, const SiteCells& cells);

  const SiteConversionSettings& settings_;
  SiteConversionResult& result_;
  bool per_region_ = false;
  bool detailed_ = false;
  std::string colour_code_;
  SiteOverlaySet overlays_;
  // Markers written per site id; a repeated id is read the same each time.
  std::map<std::string, int> markers_;
};

Status SiteRun::ConvertSite(const common::IniDocument& list, const std::string& site_id) {
  const SiteCells cells = ReadCells(list, site_id);
  if (per_region_) {
    // The callback is asked again for each site, so the target may change while the run goes on.
    std::string target =
        settings_.current_target ? settings_.current_target() : settings_.target_path;
    if (Status s = overlays_.SwitchFile(RegionFilePath(target, RegionCode(site_id))); !s.ok())
      return s;
  }
  WriteMarkers(site_id, cells);
  return Status::Ok();
}

SiteRun::SiteCells SiteRun::ReadCells(const common::IniDocument& list,
                                      const std::string& site_id) {
  SiteCells cells;
  for (int k = 0; k < 3; ++k) {
    const std::string value = list.ReadString(site_id, kCellKeys[k], "");
    cells[k] = ParseCellPosition(value);
    // An empty or absent value is simply a missing cell and earns no warning.
    if (!value.empty() && !IsPlainCellPosition(value))
      result_.cell_warnings.push_back(CellPositionWarning(site_id, kCellKeys[k], value));
  }
  return cells;
}

void SiteRun::WriteMarkers(const std::string& site_id, const SiteCells& cells) {
  if (detailed_) {
    for (int k = 0; k < 3; ++k)
      if (cells[k].easting != 0)
        overlays_.WriteCellMarker(kCellLetters[k],
                                  GaussKruegerToWgs84(cells[k].easting, cells[k].northing));
  }
  std::string_view label = SiteLabelText(site_id, settings_.with_id);
  // One or two cells always give a position, so without one there are either no cells or three
  // that yield no centre; the branches below tell these apart, and each adds one count and one
  // warning.
  if (auto site = SitePosition(cells[0], cells[1], cells[2])) {
    overlays_.WriteSiteSymbols(label, colour_code_,
                               GaussKruegerToWgs84(site->easting, site->northing));
    ++markers_[site_id];
  } else if (cells[0].easting == 0 && cells[1].easting == 0 && cells[2].easting == 0) {
    ++result_.sites_without_cells;
    result_.site_warnings.push_back("site " + site_id + ": no marker, no cell position");
  } else {
    ++result_.sites_on_a_line;
    result_.site_warnings.push_back("site " + site_id +
                                    ": no marker, its cells stand on one line");
  }
}

// Meant to run once, after the last site: the counts are complete only then, and a second call
// would add the warnings again.
void SiteRun::NoteRepeatedSites() {
  for (const auto& [site_id, count] : markers_) {
    if (count < 2) continue;
    ++result_.sites_repeated;
    result_.site_warnings.push_back("site " + site_id + ": " + std::to_string(count) +
                                    " markers, it stands " + std::to_string(count) +
                                    " times in the list");
  }
}

}  // namespace

SiteConversionResult RunSiteConversion(const SiteConversionSettings& settings,
                                       const SiteProgress& progress) {
  SiteConversionResult result;
  // The counts and warnings found so far go back together with the error.
  auto fail = [&](Status status) {
    result.status = std::move(status);
    return result;
  };
  auto stopped = [&] {
    result.stopped = settings.stop_requested && settings.stop_requested();
    return result.stopped;
  };

  // Symbols appended to the list itself would spoil it.
  if (common::SameFile(settings.target_path, settings.source_path))
    return fail(Status::FileError("Cannot write file", settings.target_path,
                                  "it is the cell-site list the run reads"));
  common::StatusOr<common::IniDocument> list = LoadCellSiteList(settings.source_path);
  if (!list.ok()) return fail(list.status());
  SiteRun run(settings, result);
  if (Status s = run.OpenTarget(); !s.ok()) return fail(s);

  for (const std::string& site_id : list->SectionNames()) {
    // The documents are still in memory only: dropping them writes nothing.
    if (stopped()) return result;
    if (Status s = run.ConvertSite(*list, site_id); !s.ok()) return fail(s);
    ++result.objects;
    if (progress) progress(result.objects);
  }
  run.NoteRepeatedSites();

  // The last point at which a stop is heeded; RecountFiles does not ask again.
  if (stopped()) return result;
  if (Status s = run.RecountFiles(); !s.ok()) return fail(s);
  return result;
}

std::string_view RegionCode(std::string_view site_id) { return site_id.substr(0, 3); }

// The label is the sixth to ninth character: "ABCDE1234X" gives "1234". An id of six to eight
// characters gives what is left, a shorter one nothing. Like RegionCode, this returns a view into
// the id, which must outlive it.
std::string_view SiteLabelText(std::string_view site_id, bool with_id) {
  if (with_id) return site_id;
  return site_id.size() < 6 ? std::string_view() : site_id.substr(5, 4);
}

}  // namespace daviderez
