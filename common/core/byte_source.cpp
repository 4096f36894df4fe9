#include "common/core/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace common {
namespace {

// An open regular file, read from its current offset; the descriptor is
// this object's and closes with it.
class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(int fd) : fd_(fd) {}
  ~FileByteSource() override { ::close(fd_); }
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  StatusOr<size_t> Read(char* buffer, size_t capacity) override {
    ssize_t got;
    do {
      got = ::read(fd_, buffer, capacity);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return Status::IoError(ErrnoText(errno));
    return static_cast<size_t>(got);
  }

  Status Rewind() override {
    if (::lseek(fd_, 0, SEEK_SET) < 0) return Status::IoError(ErrnoText(errno));
    return Status::Ok();
  }

 private:
  const int fd_;
};

}  // namespace

StatusOr<std::unique_ptr<ByteSource>> OpenFileToRead(const std::string& path,
                                                     OpenRefusal* refusal) {
  auto refuse = [&](OpenRefusal kind, const std::string& reason) {
    if (refusal != nullptr) *refusal = kind;
    return Status::FileError("Cannot open file", path, reason);
  };
  if (refusal != nullptr) *refusal = OpenRefusal::kNone;
  int fd;
  do {
    // Not blocking: opening a FIFO must not wait for a writer.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::unique_ptr<ByteSource>();
    return refuse(OpenRefusal::kOpenFailed, ErrnoText(errno));
  }
  auto file = std::make_unique<FileByteSource>(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    // A folder, device or FIFO: reading one might never end.
    if (S_ISDIR(info.st_mode)) return refuse(OpenRefusal::kFolder, ErrnoText(EISDIR));
    return refuse(OpenRefusal::kNotRegular, kNotRegularFileReason);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::unique_ptr<ByteSource>(std::move(file));
}

}  // namespace common
