#pragma once
// Replaces a file as a whole: the new content goes to a temporary file in the
// same folder, which is renamed over the target only once it is complete.
//
// Until Commit succeeds the target stays byte-identical; on any failure the
// temporary file is removed and the Status names the target and the reason.
// When an existing file is replaced, the new content is synced to the disk
// before the rename, so that a power cut leaves the old file or the new one.
// A target that exists keeps its permission bits; a new one gets 0666 less
// the umask the program started with, as an ordinary file would; the umask
// itself is never changed after start-up. A target that is a symbolic link is
// replaced through the link. A file with no write permission bits at all is
// read-only and is never replaced. Not thread-safe; not copyable.

#include <string>
#include <string_view>

#include "common/core/status.h"

namespace common {

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Starts replacing `path`. Fails when the target is read-only or a
  // folder, or its folder cannot take a new file.
  Status Open(const std::string& path);
  // Buffers `text`; writes out when the buffer is full.
  Status Append(std::string_view text);
  // Writes the rest, closes and renames over the target.
  Status Commit();
  // Drops everything written so far; the target stays as it was.
  void Abort();

  bool is_open() const { return fd_ >= 0; }

 private:
  Status Flush();
  Status Fail(const std::string& reason);

  std::string target_;
  std::string temp_path_;
  int fd_ = -1;
  unsigned mode_ = 0;
  bool replacing_ = false;  // the target existed when opened
  std::string buffer_;
};

}  // namespace common
