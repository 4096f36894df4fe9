/*
 * Builds a symbol's key lines in one string, wraps them as a section in a second and appends that
 * to the open file. The running number names each section and later gives the closing count, so
 * both come from one counter that restarts at 1 with every file.
 */
#include "daviderez/core/track_overlay_stream.h"

#include <cstdio>

#include "daviderez/core/overlay_format.h"

namespace daviderez {

using common::Status;

std::string NumberedFilePath(const std::string& prefix, int file_number) {
  char number[16];
  // The precision pads to two digits but cuts nothing: 1 gives "01", 123 gives "123".
  std::snprintf(number, sizeof number, "%.2d", file_number);
  return prefix + number + ".ovl";
}

Status TrackOverlayStream::StartNumberedFile(const std::string& prefix, int file_number) {
  // Finishing comes first because the closing section still needs the old file's symbol number.
  Status s = FinishNumberedFile();
  if (!s.ok()) return s;
  symbol_number_ = 1;
  return file_.Open(NumberedFilePath(prefix, file_number));
}

Status TrackOverlayStream::WriteMeasurementDot(int colour_code, int size,
                                               std::string_view longitude_text,
                                               std::string_view latitude_text) {
  symbol_lines_.clear();
  AppendMeasurementDotLines(symbol_lines_, colour_code, size, longitude_text, latitude_text);
  return WriteSymbol();
}

Status TrackOverlayStream::WriteMeasurementLabel(std::string_view label_text, int colour_code,
                                                 long double longitude, long double latitude) {
  symbol_lines_.clear();
  AppendMeasurementLabelLines(symbol_lines_, label_text, colour_code, longitude, latitude);
  return WriteSymbol();
}

Status TrackOverlayStream::WriteSymbol() {
  section_.clear();
  AppendSection(section_, SymbolSectionName(symbol_number_), symbol_lines_);
  ++symbol_number_;
  return file_.Append(section_);
}

Status TrackOverlayStream::FinishNumberedFile() {
  if (!file_.is_open()) return Status::Ok();
  symbol_lines_.clear();
  // The counter holds the next number: after two symbols it is 3, so 2 is written.
  AppendOverlayLines(symbol_lines_, symbol_number_ - 1);
  section_.clear();
  AppendSection(section_, kOverlaySection, symbol_lines_);
  Status s = file_.Append(section_);
  // Only a file with its closing section is committed.
  if (s.ok()) s = file_.Commit();
  return s;
}

}  // namespace daviderez
