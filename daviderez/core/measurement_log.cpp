#include "daviderez/core/measurement_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "common/core/number_text.h"
#include "common/core/split_fields.h"

namespace daviderez {
namespace {

using common::Status;

// Room for the longest line with its CR LF, and a read's worth besides.
constexpr size_t kBufferSize = 2 * kMaxLogLineLength;

const common::DelimiterSet& LogDelimiters() {
  static const common::DelimiterSet delimiters = common::MakeDelimiterSet("\t ;");
  return delimiters;
}

class FileByteSource : public LogByteSource {
 public:
  explicit FileByteSource(int fd) : fd_(fd) {}
  ~FileByteSource() override { ::close(fd_); }

  Status Read(char* buffer, size_t capacity, size_t& count) override {
    ssize_t got;
    do {
      got = ::read(fd_, buffer, capacity);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      count = 0;
      return Status::IoError(common::ErrnoText(errno));
    }
    count = static_cast<size_t>(got);
    return Status::Ok();
  }

  Status Rewind() override {
    if (::lseek(fd_, 0, SEEK_SET) < 0) return Status::IoError(common::ErrnoText(errno));
    return Status::Ok();
  }

 private:
  int fd_;
};

}  // namespace

std::string_view CoordinateText(std::string_view field, char positive, char negative) {
  if (field.empty() || (field.front() != positive && field.front() != negative)) return {};
  return field.substr(1, 9);
}

int32_t MeasuredValueOf(const MeasurementRecord& record, DataSource source) {
  switch (source) {
    case DataSource::kRxQual: return common::ParseInt32Or(record.fields[9], 8);
    case DataSource::kTimingAdvance: return common::ParseInt32Or(record.fields[10], 64);
    case DataSource::kRxLev: break;
  }
  return common::ParseInt32Or(record.fields[8], 0);
}

void ReadRecordFromLine(std::string_view line, DataSource source, MeasurementRecord& record) {
  common::SplitFields(line, record.fields, /*merge=*/true, LogDelimiters());
  record.lon_text = CoordinateText(record.fields[3], 'E', 'W');
  record.lat_text = CoordinateText(record.fields[4], 'N', 'S');
  record.measured_value = MeasuredValueOf(record, source);
}

std::optional<double> ParseDegrees(std::string_view text) {
  return common::ParseDecimalAnyPoint(text, ",.");
}

GeoPosition RecordPosition(std::string_view lon_text, std::string_view lat_text) {
  std::optional<double> longitude = ParseDegrees(lon_text);
  std::optional<double> latitude = ParseDegrees(lat_text);
  if (!longitude || !latitude) return {};
  return {*longitude, *latitude};
}

Status OpenLogFile(const std::string& path, std::unique_ptr<LogByteSource>& source) {
  source.reset();
  int fd;
  do {
    // Not blocking: opening a FIFO must not wait for a writer.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Status::Ok();
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return Status::Ok();
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return Status::FileError("Cannot open file", path, "not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  source = std::make_unique<FileByteSource>(fd);
  return Status::Ok();
}

MeasurementLogReader::MeasurementLogReader(std::unique_ptr<LogByteSource> source,
                                           std::string name)
    : source_(std::move(source)), name_(std::move(name)), buffer_(kBufferSize, '\0') {}

bool MeasurementLogReader::Fill() {
  // Keep the unread tail, at the front. ReadLine never lets it fill the
  // buffer.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  size_t count = 0;
  Status s = source_->Read(buffer_.data() + end_, buffer_.size() - end_, count);
  if (!s.ok()) {
    status_ = Status::FileError("Cannot read file", name_, s.message());
    return false;
  }
  if (count == 0) at_end_ = true;
  end_ += count;
  return true;
}

bool MeasurementLogReader::Deliver(std::string_view& line) const {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > kMaxLogLineLength) line = {};
  return true;
}

bool MeasurementLogReader::SkipLongLine(std::string_view& line) {
  line = {};
  for (;;) {
    begin_ = end_ = 0;
    if (!Fill()) return false;
    if (end_ == 0) return true;  // the log ended inside the line
    const void* found = std::memchr(buffer_.data(), '\n', end_);
    if (found != nullptr) {
      begin_ = static_cast<const char*>(found) - buffer_.data() + 1;
      return true;
    }
  }
}

bool MeasurementLogReader::ReadLine(std::string_view& line) {
  if (!status_.ok()) return false;
  size_t scanned = begin_;
  for (;;) {
    const char* data = buffer_.data();
    const void* found = std::memchr(data + scanned, '\n', end_ - scanned);
    if (found != nullptr) {
      size_t newline = static_cast<const char*>(found) - data;
      line = std::string_view(data + begin_, newline - begin_);
      begin_ = newline + 1;
      return Deliver(line);
    }
    if (at_end_) {
      if (begin_ == end_) return false;
      line = std::string_view(data + begin_, end_ - begin_);
      begin_ = end_;
      return Deliver(line);
    }
    size_t unscanned = end_ - begin_;
    // Longer than any line with its CR: no need to keep it.
    if (unscanned > kMaxLogLineLength + 1) return SkipLongLine(line);
    if (!Fill()) return false;
    scanned = begin_ + unscanned;
  }
}

Status MeasurementLogReader::Rewind() {
  begin_ = end_ = 0;
  at_end_ = false;
  Status s = source_->Rewind();
  if (!s.ok()) status_ = Status::FileError("Cannot read file", name_, s.message());
  return status_;
}

}  // namespace daviderez
