#pragma once
// The numbered overlay files of one track run, written as a stream.
//
// Each file is written from empty, symbol by symbol, into a temporary file
// beside it and put in place when finished, so a run never holds a whole
// track file in memory and a file is either as it was or complete. Symbol
// layouts are in overlay_format.h.
//
// Errors are file errors naming the file. Made for one run: a file not
// finished when the stream goes is dropped and the one on disk stays as it
// was. Not thread-safe; not copyable.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/atomic_file.h"
#include "common/core/status.h"
#include "daviderez/core/track_symbol_sink.h"

namespace daviderez {

class TrackOverlayStream : public TrackSymbolSink {
 public:
  TrackOverlayStream() = default;
  TrackOverlayStream(const TrackOverlayStream&) = delete;
  TrackOverlayStream& operator=(const TrackOverlayStream&) = delete;

  // Finishes the current file, if any, then starts NumberedFilePath(prefix,
  // file_number) from empty; an existing file of that name is replaced when
  // this one is finished.
  common::Status StartNumberedFile(const std::string& prefix, int file_number) override;
  // A dot; the coordinate texts are written as given, their first ","
  // turned into ".". REQUIRES: a file started.
  common::Status WriteMeasurementDot(int colour_code, int size, std::string_view longitude_text,
                                     std::string_view latitude_text) override;
  // A text beside a dot at the given position. REQUIRES: a file started.
  common::Status WriteMeasurementLabel(std::string_view label_text, int colour_code,
                                       long double longitude, long double latitude) override;
  // Writes "Overlay"/"Symbols" = symbol number - 1 and puts the file in
  // place. Does nothing when no file is open.
  common::Status FinishNumberedFile() override;

  bool is_open() const { return file_.is_open(); }
  // The number of the next symbol of the current file.
  int64_t symbol_number() const override { return symbol_number_; }

 private:
  // Appends the next symbol section with `lines` to the file.
  common::Status WriteSymbol();

  common::AtomicFileWriter file_;
  std::string symbol_lines_;  // the symbol being built, reused: a run writes millions
  std::string section_;
  int64_t symbol_number_ = 0;
};

// The numbered file `file_number` of `prefix`: prefix + "%.2d" + ".ovl".
std::string NumberedFilePath(const std::string& prefix, int file_number);

}  // namespace daviderez
