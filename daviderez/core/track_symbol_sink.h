#pragma once
// Where a track run's symbols go: the numbered overlay files
// (track_overlay_stream.h), or a count of what each file would hold, for a
// run that writes nothing (a report). Both take the same calls in the same
// order, so a count numbers its files exactly as the written run does.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/status.h"

namespace daviderez {

class TrackSymbolSink {
 public:
  virtual ~TrackSymbolSink() = default;
  // Finishes the current file, if any, and starts numbered file
  // `file_number` of `prefix` (NumberedFilePath).
  virtual common::Status StartNumberedFile(const std::string& prefix, int file_number) = 0;
  // REQUIRES for both: a file started.
  virtual common::Status WriteMeasurementDot(int colour_code, int size,
                                             std::string_view longitude_text,
                                             std::string_view latitude_text) = 0;
  virtual common::Status WriteMeasurementLabel(std::string_view label_text, int colour_code,
                                               long double longitude, long double latitude) = 0;
  // Finishes the current file; nothing when none is open.
  virtual common::Status FinishNumberedFile() = 0;
  // The number of the next symbol of the current file.
  virtual int64_t symbol_number() const = 0;
};

// One numbered file as a run would write it.
struct OverlayFileCount {
  std::string path;  // NumberedFilePath(prefix, number)
  int64_t dots = 0;
  int64_t labels = 0;
  int64_t symbols() const { return dots + labels; }
};

// Counts symbols per numbered file and writes nothing; never fails.
class TrackSymbolCounter : public TrackSymbolSink {
 public:
  common::Status StartNumberedFile(const std::string& prefix, int file_number) override;
  common::Status WriteMeasurementDot(int colour_code, int size, std::string_view longitude_text,
                                     std::string_view latitude_text) override;
  common::Status WriteMeasurementLabel(std::string_view label_text, int colour_code,
                                       long double longitude, long double latitude) override;
  common::Status FinishNumberedFile() override { return common::Status::Ok(); }
  int64_t symbol_number() const override;

  // Every file started, in number order.
  const std::vector<OverlayFileCount>& files() const { return files_; }

 private:
  std::vector<OverlayFileCount> files_;
};

}  // namespace daviderez
