#include "common/core/line_block_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace common {
namespace {

constexpr size_t kReadyBlocks = 2;

// Where a block of `size` bytes may end: just after its last LF, or else
// after its last CR that is not its final byte; 0 when neither is there.
size_t CutAfterLastLineEnd(const char* bytes, size_t size) {
  if (const void* lf = ::memrchr(bytes, '\n', size))
    return static_cast<const char*>(lf) - bytes + 1;
  if (const void* cr = ::memrchr(bytes, '\r', size - 1))
    return static_cast<const char*>(cr) - bytes + 1;
  return 0;
}

}  // namespace

LineBlockReader::LineBlockReader(int fd, size_t block_size, size_t read_size)
    : fd_(fd), block_size_(std::max<size_t>(block_size, 2)), read_size_(std::max<size_t>(read_size, 1)) {
  // A file that fits in one block is read when asked for: a thread would
  // cost more than it saves.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) < block_size_)
    return;
  try {
    thread_ = std::thread(&LineBlockReader::ReadAhead, this);
  } catch (const std::system_error&) {
    // No thread to be had: Next reads each block itself.
  }
}

LineBlockReader::~LineBlockReader() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool LineBlockReader::Next(Block& block) {
  if (!thread_.joinable()) return ReadBlock(block);
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
  if (ready_.empty()) return false;
  block = std::move(ready_.front());
  ready_.pop_front();
  lock.unlock();
  changed_.notify_all();
  return true;
}

int LineBlockReader::error() {
  if (!thread_.joinable()) return read_error_;
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_ ? read_error_ : 0;
}

bool LineBlockReader::ReadBlock(Block& block) {
  if (at_end_) return false;
  size_t size = std::max(block_size_, 2 * carried_size_);
  std::unique_ptr<char[]> bytes(new char[size]);
  size_t filled = carried_size_;
  if (carried_size_ > 0) std::memcpy(bytes.get(), carried_.get(), carried_size_);
  carried_.reset();
  carried_size_ = 0;
  size_t cut = 0;
  for (;;) {
    while (filled < size) {
      ssize_t n = ::read(fd_, bytes.get() + filled, std::min(read_size_, size - filled));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        read_error_ = errno;
        at_end_ = true;
        return false;
      }
      if (n == 0) {
        at_end_ = true;
        break;
      }
      filled += static_cast<size_t>(n);
    }
    cut = at_end_ ? filled : CutAfterLastLineEnd(bytes.get(), filled);
    if (cut > 0 || at_end_) break;
    // One line fills the whole block: a longer one takes it on.
    std::unique_ptr<char[]> longer(new char[2 * size]);
    std::memcpy(longer.get(), bytes.get(), filled);
    bytes = std::move(longer);
    size *= 2;
  }
  if (cut < filled) {
    carried_size_ = filled - cut;
    carried_.reset(new char[carried_size_]);
    std::memcpy(carried_.get(), bytes.get() + cut, carried_size_);
  }
  if (cut == 0) return false;  // an empty file
  block.bytes = std::move(bytes);
  block.size = cut;
  return true;
}

void LineBlockReader::ReadAhead() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return ready_.size() < kReadyBlocks || stop_; });
      if (stop_) return;
    }
    Block block;
    bool read = false;
    try {
      read = ReadBlock(block);
    } catch (const std::bad_alloc&) {
      read_error_ = ENOMEM;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (read) {
        ready_.push_back(std::move(block));
      } else {
        finished_ = true;
      }
    }
    changed_.notify_all();
    if (!read) return;
  }
}

}  // namespace common
