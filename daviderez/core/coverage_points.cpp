/*
 * Counts every dot of a run and keeps the placed ones in a bounded buffer that empties into an
 * unlinked temporary file whenever it fills. Add feeds the counters, the extent and the buffer;
 * Spill appends the full buffer to the file; ForEachChunk reads the file back first and then hands
 * over what is still in memory, which keeps the order of adding. The first spill failure stays in
 * status_; from then on full buffers are discarded and ForEachChunk returns the error without
 * visiting.
 */
#include "daviderez/core/coverage_points.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "common/core/write_all.h"
#include "daviderez/core/measurement_log.h"

namespace daviderez {
namespace {

using common::Status;

}  // namespace

void GeoExtent::Add(double longitude, double latitude) {
  // The zeros an empty extent holds are not a position, so the first point replaces them instead
  // of being merged with them.
  if (empty) {
    west = east = longitude;
    south = north = latitude;
    empty = false;
    return;
  }
  west = std::min(west, longitude);
  east = std::max(east, longitude);
  south = std::min(south, latitude);
  north = std::max(north, latitude);
}

std::string CoveragePoints::DefaultSpillFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

CoveragePoints::CoveragePoints(std::string spill_folder) : spill_folder_(std::move(spill_folder)) {
  chunk_.reserve(kPointsInMemory);
}

CoveragePoints::~CoveragePoints() {
  if (spill_fd_ >= 0) ::close(spill_fd_);
}

void CoveragePoints::Add(std::string_view longitude_text, std::string_view latitude_text,
                         int colour_class, int colour_code) {
  ++total_;
  if (colour_class >= 1 && colour_class <= 7) ++class_counts_[colour_class - 1];
  std::optional<GeoPosition> position = PositionOnTheGlobe(longitude_text, latitude_text);
  if (!position) {
    ++unplaced_;
    return;
  }
  extent_.Add(position->longitude, position->latitude);
  chunk_.push_back({static_cast<float>(position->longitude), static_cast<float>(position->latitude),
                    static_cast<uint8_t>(colour_class), static_cast<uint8_t>(colour_code)});
  if (chunk_.size() == kPointsInMemory) Spill();
}

void CoveragePoints::Spill() {
  // The file is created only when the buffer first fills, so short runs need none. After a failed
  // creation status_ blocks another try.
  if (status_.ok() && spill_fd_ < 0) {
    std::string templ = spill_folder_ + "/daviderez-points-XXXXXX";
    spill_fd_ = ::mkostemp(templ.data(), O_CLOEXEC);
    if (spill_fd_ < 0) {
      status_ = Status::FileError("Cannot create a temporary file in", spill_folder_,
                                  common::ErrnoText(errno));
    } else {
      ::unlink(templ.c_str());  // gone when closed
    }
  }
  if (status_.ok()) {
    const std::string_view bytes(reinterpret_cast<const char*>(chunk_.data()),
                                 chunk_.size() * sizeof(CoveragePoint));
    if (const Status written = common::WriteAllBytes(spill_fd_, bytes); !written.ok())
      status_ = Status::FileError("Cannot write a temporary file in", spill_folder_,
                                  written.reason());
    if (status_.ok()) spilled_ += static_cast<int64_t>(chunk_.size());
  }
  // Cleared after a failure too, so memory stays bounded at the price of the points.
  chunk_.clear();
}

Status CoveragePoints::ForEachChunk(
    const std::function<void(std::span<const CoveragePoint>)>& visit) const {
  if (!status_.ok()) return status_;
  if (spilled_ > 0) {
    std::vector<CoveragePoint> chunk(kPointsInMemory);
    // With 20000 points, two spills put 16384 in the file and 3616 stay in chunk_; this loop then
    // visits 8192 points twice.
    for (int64_t done = 0; done < spilled_;) {
      size_t count = static_cast<size_t>(std::min<int64_t>(spilled_ - done, kPointsInMemory));
      size_t bytes = count * sizeof(CoveragePoint);
      size_t got = 0;
      while (got < bytes) {
        // pread may return fewer bytes than asked, hence the loop; its explicit offset leaves the
        // descriptor's file position alone.
        ssize_t n = ::pread(spill_fd_, reinterpret_cast<char*>(chunk.data()) + got, bytes - got,
                            static_cast<off_t>(done * sizeof(CoveragePoint) + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
          return Status::FileError("Cannot read a temporary file in", spill_folder_,
                                   n < 0 ? common::ErrnoText(errno) : "it ended early");
        got += static_cast<size_t>(n);
      }
      visit(std::span<const CoveragePoint>(chunk.data(), count));
      done += static_cast<int64_t>(count);
    }
  }
  if (!chunk_.empty()) visit(chunk_);
  return Status::Ok();
}

}  // namespace daviderez
