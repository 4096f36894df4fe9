#include "common/core/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "common/core/write_all.h"

namespace common {
namespace {

constexpr size_t kBufferSize = 1 << 20;
constexpr const char* kReadOnlyReason = "Permission denied (the file is read-only)";


// Makes a rename in the folder of `path` durable; best effort.
void SyncFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The umask can only be read by setting it. That is done once, while the
// program starts and no other thread runs: setting it later, even for a
// moment, would give files that other threads create meanwhile mode 0666.
mode_t ReadUmask() {
  mode_t old = ::umask(0);
  ::umask(old);
  return old;
}
const mode_t kUmaskAtStartUp = ReadUmask();

// Ok when `path` may be written (or does not exist); else an IoError with
// the reason alone.
Status CheckWritable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT ? Status::Ok() : Status::IoError(ErrnoText(errno));
  if (S_ISDIR(st.st_mode)) return Status::IoError(ErrnoText(EISDIR));
  // No write bit at all marks a read-only file, which not even root replaces.
  if ((st.st_mode & 0222) == 0) return Status::IoError(kReadOnlyReason);
  if (::access(path.c_str(), W_OK) != 0) return Status::IoError(ErrnoText(errno));
  return Status::Ok();
}

constexpr std::string_view kTempMark = ".tmp-";
constexpr size_t kTempSuffixLength = 6;  // mkstemp's XXXXXX

// "." + name + ".tmp-" + six letters or digits.
bool IsTemporaryName(std::string_view name) {
  const size_t tail = kTempMark.size() + kTempSuffixLength;
  if (name.size() < 2 + tail || name.front() != '.') return false;
  if (name.substr(name.size() - tail, kTempMark.size()) != kTempMark) return false;
  for (char c : name.substr(name.size() - kTempSuffixLength))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// The temporary files that writers of this process hold open, for a signal
// handler: it reads them without a lock, so each is published whole.
constexpr int kSlots = 32;
std::atomic<const char*> g_open_temporaries[kSlots];

int Publish(const char* path) {
  for (int slot = 0; slot < kSlots; ++slot) {
    const char* expected = nullptr;
    if (g_open_temporaries[slot].compare_exchange_strong(expected, path)) return slot;
  }
  return -1;  // more at once than ever happens: only the leftover sweep finds it then
}

void Unpublish(int& slot) {
  if (slot >= 0) g_open_temporaries[slot].store(nullptr);
  slot = -1;
}

// The first writer in a folder sweeps it; later ones do not look again.
void SweepFolderOnce(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!swept.insert(folder).second) return;
  }
  RemoveLeftoverTemporaryFiles(folder);
}

}  // namespace

int RemoveLeftoverTemporaryFiles(const std::string& folder) {
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsTemporaryName(name)) continue;
    const std::string path = entry.path().string();
    // O_NOFOLLOW: a link is never followed, nor removed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // A writer that still goes on holds the lock, so it is not taken here.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

void RemoveTemporaryFilesNow() {
  for (std::atomic<const char*>& slot : g_open_temporaries)
    if (const char* path = slot.load()) ::unlink(path);
}

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

Status AtomicFileWriter::Open(const std::string& path) {
  Abort();
  target_ = path;
  buffer_.clear();
  std::error_code ec;
  // Through links, also one whose target does not exist yet: the link stays
  // and its target is written.
  std::filesystem::path real = path;
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(real, ec); ++hops) {
    std::filesystem::path target = std::filesystem::read_symlink(real, ec);
    if (ec) break;
    real = target.is_absolute() ? target : real.parent_path() / target;
  }
  if (Status writable = CheckWritable(real.string()); !writable.ok())
    return Fail(writable.message());
  struct stat st {};
  replacing_ = ::stat(real.c_str(), &st) == 0;
  mode_ = replacing_ ? (st.st_mode & 07777) : (0666 & ~kUmaskAtStartUp);
  std::filesystem::path folder = real.parent_path();
  if (folder.empty()) folder = ".";
  SweepFolderOnce(folder.string());
  std::string name = real.filename().string();
  temp_path_ = folder / ("." + name + ".tmp-XXXXXX");
  std::vector<char> templ(temp_path_.begin(), temp_path_.end());
  templ.push_back('\0');
  fd_ = ::mkstemp(templ.data());
  if (fd_ < 0) {
    int error = errno;
    temp_path_.clear();
    return Fail(ErrnoText(error));
  }
  temp_path_.assign(templ.data());
  slot_ = Publish(temp_path_.c_str());
  target_ = real.string();
  // The lock tells a sweep of another run that this file is being written;
  // a second descriptor keeps it after the write's is closed.
  lock_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (lock_fd_ < 0 || ::flock(lock_fd_, LOCK_EX) != 0) return Fail(ErrnoText(errno));
  // mkstemp makes the file 0600; a file that cannot take the target's mode
  // must not replace it.
  if (::fchmod(fd_, mode_) != 0) return Fail(ErrnoText(errno));
  buffer_.reserve(kBufferSize);
  return Status::Ok();
}

Status AtomicFileWriter::Append(std::string_view text) {
  if (fd_ < 0) return Status::FileError("Cannot write file", target_, "not open");
  if (buffer_.size() + text.size() > kBufferSize) {
    Status s = Flush();
    if (!s.ok()) return s;
    if (text.size() >= kBufferSize) {
      Status written = WriteAllBytes(fd_, text);
      return written.ok() ? written : Fail(written.message());
    }
  }
  buffer_.append(text);
  return Status::Ok();
}

Status AtomicFileWriter::Flush() {
  Status written = WriteAllBytes(fd_, buffer_);
  buffer_.clear();
  return written.ok() ? written : Fail(written.message());
}

Status AtomicFileWriter::Commit() {
  if (fd_ < 0) return Status::FileError("Cannot write file", target_, "not open");
  Status s = Flush();
  if (!s.ok()) return s;
  int fd = fd_;
  fd_ = -1;
  // An existing file is replaced only by content that is on the disk, so
  // that a power cut cannot leave an empty file where the old one was. A
  // new file has nothing to lose and is not waited for.
  int synced = replacing_ ? ::fsync(fd) : 0;
  if (::close(fd) != 0 || synced != 0) {
    int error = errno;
    RemoveTemporary();
    return Status::FileError("Cannot write file", target_, ErrnoText(error));
  }
  if (::rename(temp_path_.c_str(), target_.c_str()) != 0) {
    int error = errno;
    RemoveTemporary();
    return Status::FileError("Cannot write file", target_, ErrnoText(error));
  }
  // Renamed: nothing is left to remove, nor to unlock.
  Unpublish(slot_);
  temp_path_.clear();
  ::close(lock_fd_);
  lock_fd_ = -1;
  if (replacing_) SyncFolderOf(target_);
  return Status::Ok();
}

void AtomicFileWriter::Abort() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  RemoveTemporary();
  buffer_.clear();
}

void AtomicFileWriter::RemoveTemporary() {
  Unpublish(slot_);
  if (!temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    temp_path_.clear();
  }
  // Unlocked only once it is gone: a sweep never meets it unlocked.
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
}

Status AtomicFileWriter::Fail(const std::string& reason) {
  Abort();
  return Status::FileError("Cannot write file", target_, reason);
}

}  // namespace common
