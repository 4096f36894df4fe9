#pragma once
// For tests: makes a folder read-only for every process, root included, by
// mounting it over itself read-only; undone when the object goes out of
// scope. Permission bits do not stop root, and tests run as root.
//
//   ReadOnlyMount locked(folder.File("locked"));
//   ASSERT_TRUE(locked.ok()) << locked.error();   // fail, never skip
//
// Needs the right to mount (root). The folder must outlive the object.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace common::testing {

class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(std::string folder) : folder_(std::move(folder)) {
    if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      error_ = "cannot bind-mount " + folder_ + ": " + std::strerror(errno);
      return;
    }
    mounted_ = true;
    if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      error_ = "cannot make " + folder_ + " read-only: " + std::strerror(errno);
  }
  ~ReadOnlyMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

  bool ok() const { return mounted_ && error_.empty(); }
  // Why the mount failed; empty when it holds.
  const std::string& error() const { return error_; }

 private:
  std::string folder_;
  std::string error_;
  bool mounted_ = false;
};

}  // namespace common::testing
