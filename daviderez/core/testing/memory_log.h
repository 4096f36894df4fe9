#pragma once
// A measurement log served from memory, for tests and fuzz targets: in
// pieces of at most `chunk` bytes, and failing every read from byte
// `fail_at` on.

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "daviderez/core/measurement_log.h"

namespace daviderez::testing {

class MemoryLog : public LogByteSource {
 public:
  explicit MemoryLog(std::string bytes, size_t chunk = std::numeric_limits<size_t>::max(),
                     size_t fail_at = std::string::npos)
      : bytes_(std::move(bytes)), chunk_(chunk), fail_at_(fail_at) {}

  common::Status Read(char* buffer, size_t capacity, size_t& count) override {
    if (position_ >= fail_at_) return common::Status::IoError("Input/output error");
    count = std::min({capacity, chunk_, bytes_.size() - position_, fail_at_ - position_});
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return common::Status::Ok();
  }
  common::Status Rewind() override {
    position_ = 0;
    return common::Status::Ok();
  }

 private:
  std::string bytes_;
  size_t chunk_;
  size_t fail_at_;
  size_t position_ = 0;
};

}  // namespace daviderez::testing
