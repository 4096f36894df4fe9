#pragma once
// Reads an open file as a series of blocks that each end at a line end, so
// that the lines of one block can be parsed while the next is read: a
// thread of its own reads ahead, at most two blocks beyond the caller.
//
// Every block but the last ends just after a LF, or after a CR that is not
// its final byte (so no CR LF is ever cut in two); the last block ends where
// the file does. The blocks, put together, are the file. A line longer than
// a block makes its block as long as needed. A file smaller than a block,
// and any file where no thread can be started, is read in the caller's
// thread, a block at a time when asked for. Not thread-safe itself; the file
// descriptor stays the caller's and must stay open while the reader lives.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace common {

class LineBlockReader {
 public:
  struct Block {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
  };

  // Blocks of about `block_size` bytes (more for a longer line), read
  // `read_size` bytes at a time.
  explicit LineBlockReader(int fd, size_t block_size = 4 << 20, size_t read_size = 256 << 10);
  // Stops reading ahead; blocks not taken are dropped.
  ~LineBlockReader();
  LineBlockReader(const LineBlockReader&) = delete;
  LineBlockReader& operator=(const LineBlockReader&) = delete;

  // The next block; false at the end of the file, or on a read error, which
  // error() then tells.
  bool Next(Block& block);
  // The errno value of a failed read, or 0.
  int error();

 private:
  // Reads the next block in the calling thread; false at the end.
  bool ReadBlock(Block& block);
  // The reading thread: blocks into ready_ until the end or stop_.
  void ReadAhead();

  const int fd_;
  const size_t block_size_;
  const size_t read_size_;
  // Owned by whichever thread reads.
  std::unique_ptr<char[]> carried_;  // the unfinished line at a block's end
  size_t carried_size_ = 0;
  bool at_end_ = false;
  int read_error_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> ready_;  // guarded by mutex_, as are the two below
  bool finished_ = false;    // the thread has read its last block
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace common
