/*
 * Builds the texts that describe a track run: class ranges, a table of counts, the overlay file
 * names and a settings line. ClassCountTable gets its cells from ClassValuesText and ColourNameOf
 * and measures them all before it writes a row. RxLev values are held as magnitudes and pass
 * through Shown to regain their sign, which also reverses the wording: a larger stored value is a
 * lower level.
 */
#include "daviderez/core/coverage_summary.h"

#include <algorithm>

#include "daviderez/core/overlay_format.h"
#include "daviderez/core/track_overlay_stream.h"

namespace daviderez {
namespace {

// A value as shown: an RxLev magnitude as its level in dBm.
std::string Shown(int64_t value, DataSource source) {
  return std::to_string(source == DataSource::kRxLev ? -value : value);
}

std::string PadRight(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string PadLeft(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

}  // namespace

// For RxLev borders 80 74 68 62 56 50, class 2 has low = 74 + 1 = 75 and high = 80, and is shown
// as "-80 to -75 dBm".
std::string ClassValuesText(int colour_class, const Borders& borders, DataSource source) {
  const bool level = source == DataSource::kRxLev;
  const std::string unit = level ? " dBm" : "";
  // Numbers outside 1 to 7 are treated as the nearest end class, so borders is indexed only from 0
  // to 5.
  if (colour_class <= 1) {
    // Values above B1: levels below -B1.
    return (level ? "below " : "above ") + Shown(borders[0], source) + unit;
  }
  if (colour_class >= 7) {
    // Values at or below B6: levels at or above -B6.
    return Shown(borders[5], source) + unit + (level ? " and above" : " and below");
  }
  // Whole values above B(k) up to B(k-1).
  int64_t low = static_cast<int64_t>(borders[colour_class - 1]) + 1;
  int64_t high = borders[colour_class - 2];
  // Equal borders 74 and 74 give low 75 and high 74, so no value fits; borders 75 and 74 leave
  // just the value 75.
  if (low > high) return "none";
  if (low == high) return Shown(high, source) + unit;
  // From the weaker end: "-80 to -75 dBm", "5 to 6".
  return level ? Shown(high, source) + " to " + Shown(low, source) + unit
               : Shown(low, source) + " to " + Shown(high, source);
}

std::string ColourNameOf(int colour_code) {
  if (const ColourCode* colour = FindColourCode(colour_code)) return std::string(colour->name);
  return "code " + std::to_string(colour_code);
}

std::string ClassCountTable(const std::array<int64_t, 7>& counts, const Borders& borders,
                            const ClassColours& colours, DataSource source) {
  std::array<std::string, 7> values, names, numbers;
  int64_t total = 0;
  size_t values_width = std::string("values").size();
  size_t names_width = std::string("colour").size();
  for (int k = 0; k < 7; ++k) {
    values[k] = ClassValuesText(k + 1, borders, source);
    names[k] = ColourNameOf(colours[k]);
    numbers[k] = std::to_string(counts[k]);
    total += counts[k];
    values_width = std::max(values_width, values[k].size());
    names_width = std::max(names_width, names[k].size());
  }
  // With counts of 0 or more the total is at least as wide as each of them, so only the total is
  // measured.
  size_t numbers_width = std::max<size_t>(std::string("records").size(), std::to_string(total).size());
  std::string table = "class  " + PadRight("values", values_width) + "  " +
                      PadRight("colour", names_width) + "  " + PadLeft("records", numbers_width) + "\n";
  for (int k = 0; k < 7; ++k)
    table += PadLeft(std::to_string(k + 1), 5) + "  " + PadRight(values[k], values_width) + "  " +
             PadRight(names[k], names_width) + "  " + PadLeft(numbers[k], numbers_width) + "\n";
  // The seven blanks stand for the five-wide class column and its two-space gap.
  table += "       " + PadRight("total", values_width) + "  " + PadRight("", names_width) + "  " +
           PadLeft(std::to_string(total), numbers_width) + "\n";
  return table;
}

std::string OverlayFilesText(const TrackRunSummary& summary) {
  if (summary.file_count <= 0) return "no overlay file";
  std::string first = NumberedFilePath(summary.file_prefix, 1);
  if (summary.file_count == 1) return first;
  // The empty prefix leaves only the number and ending, so the path is not repeated after "to".
  std::string last = NumberedFilePath("", summary.file_count);
  return first + " to " + last + " (" + std::to_string(summary.file_count) + " files)";
}

std::string TrackSettingsText(const TrackRunSummary& summary) {
  const TrackRecordSettings& record = summary.record;
  const TrackRunSettings& run = summary.run;
  std::string text = std::string(DataSourceName(record.data_source)) + ", borders";
  // Borders run from B1 to B6 and are printed with their sign but without a unit.
  for (int32_t border : record.borders) text += " " + Shown(border, record.data_source);
  text += ", symbol size " + std::to_string(record.symbol_size);
  // A limit below 1 means no limit.
  text += run.max_symbols_per_file >= 1
              ? ", at most " + std::to_string(run.max_symbols_per_file) + " symbols per file"
              : std::string(", no symbol limit per file");
  text += record.hysteresis ? ", hysteresis " + std::to_string(run.hysteresis_length)
                            : std::string(", hysteresis off");
  text += record.position_filter
              ? ", position filter " + std::to_string(run.distance_threshold_m) + " m"
              : std::string(", position filter off");
  if (!record.network_filter) {
    text += ", network filter off";
  } else {
    // An empty network code is put into words, as the text would otherwise break off after
    // "network filter".
    text += ", network filter " +
            (record.network_code.empty() ? std::string("on the first line's network")
                                         : record.network_code);
  }
  return text;
}

}  // namespace daviderez
