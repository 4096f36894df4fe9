#pragma once
// Bytes served from memory as a ByteSource, for tests and fuzz targets: in
// pieces of at most `chunk` bytes, and failing every read from byte
// `fail_at` on with "Input/output error".

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "common/core/byte_source.h"

namespace common::testing {

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, size_t chunk = std::numeric_limits<size_t>::max(),
                        size_t fail_at = std::string::npos)
      : bytes_(std::move(bytes)), chunk_(chunk), fail_at_(fail_at) {}

  StatusOr<size_t> Read(char* buffer, size_t capacity) override {
    if (position_ >= fail_at_) return Status::IoError("Input/output error");
    const size_t count =
        std::min({capacity, chunk_, bytes_.size() - position_, fail_at_ - position_});
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return count;
  }
  Status Rewind() override {
    position_ = 0;
    return Status::Ok();
  }

 private:
  std::string bytes_;
  size_t chunk_;
  size_t fail_at_;
  size_t position_ = 0;
};

}  // namespace common::testing
