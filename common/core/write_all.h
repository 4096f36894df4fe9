#pragma once
// Writing a whole buffer to a file descriptor.

#include <string_view>

namespace common {

// Writes every byte of `bytes` to `fd`, retrying short writes and writes
// interrupted by a signal. Returns 0 when all was written, else the errno
// value that stopped it (ENOSPC when the system wrote nothing and gave no
// reason). On failure an unknown part of `bytes` may have been written.
int WriteAllBytes(int fd, std::string_view bytes);

}  // namespace common
