#pragma once
// Where a reader's bytes come from: a file, or memory in tests
// (daviderez/core/testing/memory_log.h).

#include <cstddef>
#include <memory>
#include <string>

#include "common/core/status.h"

namespace common {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `capacity` bytes into `buffer` and gives their count (0 at
  // the end). On failure an IoError carries the system's reason alone
  // ("Input/output error"); the reader adds the file's name.
  virtual StatusOr<size_t> Read(char* buffer, size_t capacity) = 0;
  // Goes back to the first byte.
  virtual Status Rewind() = 0;
};

// The reason OpenFileToRead gives for a device, FIFO or socket.
inline constexpr char kNotRegularFileReason[] = "not a regular file";

// Why OpenFileToRead refused a path.
enum class OpenRefusal {
  kNone,        // opened, or nothing at the path
  kFolder,      // "Is a directory"
  kNotRegular,  // a device, FIFO or socket: "not a regular file"
  kOpenFailed,  // the system's reason, e.g. "Permission denied"
};

// Opens `path` to be read. A regular file: the source, which owns it (closed
// when the source goes). Nothing at `path` (or a path through a file): a null
// source. Anything else: an IoError "Cannot open file PATH: REASON" (its
// reason() is REASON alone), and `refusal` (when given) tells which kind it
// was; it is kNone on success. Opening never waits, not even on a FIFO
// without a writer.
StatusOr<std::unique_ptr<ByteSource>> OpenFileToRead(const std::string& path,
                                                     OpenRefusal* refusal = nullptr);

}  // namespace common
