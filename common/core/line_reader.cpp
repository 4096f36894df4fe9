#include "common/core/line_reader.h"

#include <cstring>

namespace common {
namespace {

constexpr size_t kInitialBufferSize = 128 << 10;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

LineReader::LineReader(std::unique_ptr<ByteSource> source, std::string name,
                       size_t max_line_length)
    : source_(std::move(source)),
      name_(std::move(name)),
      max_line_length_(max_line_length),
      buffer_(kInitialBufferSize, '\0') {}

bool LineReader::Fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // Only one unfinished line can fill the buffer, which then doubles. A
  // limit below the buffer's size keeps that from ever happening: NextLine
  // skips a line before it grows beyond the limit.
  if (end_ == buffer_.size()) buffer_.resize(2 * buffer_.size());
  const StatusOr<size_t> count = source_->Read(buffer_.data() + end_, buffer_.size() - end_);
  if (!count.ok()) {
    status_ = Status::FileError("Cannot read file", name_, count.status().reason());
    return false;
  }
  if (*count == 0) at_end_ = true;
  end_ += *count;
  return true;
}

bool LineReader::Deliver(std::string_view& line, std::string_view end) {
  line_end_ = end;
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
    line_end_ = end.empty() ? "\r" : "\r\n";
  }
  if (first_line_) {
    first_line_ = false;
    byte_order_mark_ = line.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    if (byte_order_mark_) line.remove_prefix(kByteOrderMark.size());
  }
  if (line.size() > max_line_length_) line = {};
  return true;
}

bool LineReader::SkipLongLine(std::string_view& line) {
  line = {};
  line_end_ = "\n";
  first_line_ = false;
  for (;;) {
    begin_ = end_ = 0;
    if (!Fill()) return false;
    if (end_ == 0) return true;  // the source ended inside the line
    const void* found = std::memchr(buffer_.data(), '\n', end_);
    if (found != nullptr) {
      begin_ = static_cast<const char*>(found) - buffer_.data() + 1;
      return true;
    }
  }
}

bool LineReader::NextLine(std::string_view& line) {
  if (!status_.ok()) return false;
  size_t scanned = begin_;  // bytes before this hold no LF
  for (;;) {
    const char* data = buffer_.data();
    const void* found = std::memchr(data + scanned, '\n', end_ - scanned);
    if (found != nullptr) {
      const size_t newline = static_cast<const char*>(found) - data;
      line = std::string_view(data + begin_, newline - begin_);
      begin_ = newline + 1;
      return Deliver(line, "\n");
    }
    if (at_end_) {
      if (begin_ == end_) return false;
      line = std::string_view(data + begin_, end_ - begin_);
      begin_ = end_;
      return Deliver(line, "");
    }
    const size_t unscanned = end_ - begin_;
    // Longer than any line allowed, with its CR: no need to keep it.
    if (unscanned > max_line_length_ + 1) return SkipLongLine(line);
    if (!Fill()) return false;
    scanned = unscanned;  // Fill moved the unread bytes to the front
  }
}

Status LineReader::Rewind() {
  begin_ = end_ = 0;
  at_end_ = false;
  first_line_ = true;
  byte_order_mark_ = false;
  Status s = source_->Rewind();
  if (!s.ok()) status_ = Status::FileError("Cannot read file", name_, s.message());
  return status_;
}

}  // namespace common
