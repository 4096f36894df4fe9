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
//
// The temporary file is named "." + the target's name + ".tmp-" + six
// letters or digits, and is locked (flock) for as long as the writer holds
// it. What a killed run leaves is therefore told from a file being written:
// the first writer of a process in a folder removes the unlocked temporary
// files of that form that it owns there (RemoveLeftoverTemporaryFiles).
// A signal handler removes the ones the process holds open with
// RemoveTemporaryFilesNow.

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
  // Removes the temporary file, if there is one, and forgets it.
  void RemoveTemporary();

  std::string target_;
  std::string temp_path_;  // its text stays put while a signal handler may read it
  int fd_ = -1;
  int lock_fd_ = -1;  // holds the lock from before the write's close to after the rename
  int slot_ = -1;     // where RemoveTemporaryFilesNow finds the temporary file
  unsigned mode_ = 0;
  bool replacing_ = false;  // the target existed when opened
  std::string buffer_;
};

// Removes, from `folder`, the temporary files of AtomicFileWriter's name
// form that an earlier run left: regular files (no links) of the running
// user that no writer holds locked. Gives the number removed; a folder that
// cannot be read removes nothing.
int RemoveLeftoverTemporaryFiles(const std::string& folder);

// Unlinks every temporary file that a writer of this process holds open.
// Async-signal-safe: for a handler of SIGINT or SIGTERM that then ends the
// program.
void RemoveTemporaryFilesNow();

}  // namespace common
