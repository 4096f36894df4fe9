/*
 * Tallies dots and labels against the file started last and touches no disk. A start must come
 * first, since back() on an empty list is undefined.
 */
#include "daviderez/core/track_symbol_sink.h"

#include "daviderez/core/track_overlay_stream.h"

namespace daviderez {

using common::Status;

Status TrackSymbolCounter::StartNumberedFile(const std::string& prefix, int file_number) {
  files_.push_back({NumberedFilePath(prefix, file_number)});
  return Status::Ok();
}

Status TrackSymbolCounter::WriteMeasurementDot(int, int, std::string_view, std::string_view) {
  ++files_.back().dots;
  return Status::Ok();
}

Status TrackSymbolCounter::WriteMeasurementLabel(std::string_view, int, long double, long double) {
  ++files_.back().labels;
  return Status::Ok();
}

int64_t TrackSymbolCounter::symbol_number() const {
  // With 2 dots and 1 label counted, the next symbol is 4.
  return files_.empty() ? 0 : files_.back().symbols() + 1;
}

}  // namespace daviderez
