/*
 * Writes a buffer by dropping what each write took from its front until nothing is left.
 */
#include "common/core/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace common {

Status WriteAllBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::IoError(ErrnoText(errno));
    // Without this a write that takes nothing would be repeated endlessly.
    if (n == 0) return Status::IoError(ErrnoText(ENOSPC));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Status::Ok();
}

}  // namespace common
