#pragma once
// Writing a whole buffer to a file descriptor.

#include <string_view>

#include "common/core/status.h"

namespace common {

// Writes every byte of `bytes` to `fd`, retrying short writes and writes
// interrupted by a signal. On failure an IoError carries the system's reason
// alone ("No space left on device" also when the system wrote nothing and
// gave no reason), for the caller to name the file; an unknown part of
// `bytes` may have been written.
Status WriteAllBytes(int fd, std::string_view bytes);

}  // namespace common
