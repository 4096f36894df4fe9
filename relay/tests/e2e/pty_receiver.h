#pragma once
// A GPS receiver played by a pseudo-terminal behind a symbolic link, as
// /dev/ttyUSB0 would be: the relay is told the link and opens the slave side
// through it, the test writes receiver output into the master side. Plugging
// puts a new pseudo-terminal behind the link; unplugging removes the link and
// closes the master, as an unplugged USB receiver's node goes away. The
// object owns the master and unplugs when it goes out of scope.

#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace relay::testing {

class PtyReceiver {
 public:
  // Not plugged yet: `link` names no device until Plug().
  explicit PtyReceiver(std::string link) : link_(std::move(link)) {}
  ~PtyReceiver() {
    std::error_code ignored;
    std::filesystem::remove(link_, ignored);
    CloseMaster();
  }
  PtyReceiver(const PtyReceiver&) = delete;
  PtyReceiver& operator=(const PtyReceiver&) = delete;

  // A new pseudo-terminal behind the link; a pty that cannot be opened is a
  // fatal failure of the test.
  void Plug() {
    CloseMaster();
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master_, &slave, name, nullptr, nullptr), 0);
    ::close(slave);  // the relay opens it by its path
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    std::filesystem::remove(link_);
    std::filesystem::create_symlink(name, link_);
  }
  // The device goes away with its node; the pty's number may go to another
  // test at once.
  void Unplug() {
    std::filesystem::remove(link_);
    CloseMaster();
  }

  // Writes receiver output, letting the event loop (and so the relay) run
  // while the pty is full.
  void Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        QTest::qWait(2);
      }
    }
  }

  // The symbolic link the relay is told to open.
  const std::string& link() const { return link_; }

 private:
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  std::string link_;
  int master_ = -1;
};

}  // namespace relay::testing
