/*
 * Sends a large buffer through a pipe to a reading thread, and then checks the error given for a
 * descriptor that refuses writes.
 */
#include "common/core/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

namespace common {
namespace {

// More than a pipe holds, so the writer waits for the reader between
// writes.
TEST(WriteAllBytesTest, WritesEveryByteThroughAPipeReadInSmallPieces) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string bytes(1 << 20, '\0');
  // The pattern repeats every 256 bytes, so most lost or misplaced pieces show up in the
  // comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::string received;
  std::thread reader([&] {
    char chunk[1000];
    ssize_t n;
    while ((n = ::read(ends[0], chunk, sizeof chunk)) > 0) received.append(chunk, n);
  });
  EXPECT_TRUE(WriteAllBytes(ends[1], bytes).ok());
  ::close(ends[1]);
  // The reader's loop ends when read returns 0, which needs the write end closed first; joining
  // earlier would hang.
  reader.join();
  ::close(ends[0]);
  EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes";
}

TEST(WriteAllBytesTest, GivesTheSystemsReasonWhenAWriteFails) {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const Status refused = WriteAllBytes(fd, "x");
  EXPECT_EQ(refused.kind(), Status::Kind::kIoError);
  EXPECT_EQ(refused.message(), "Bad file descriptor");
  ::close(fd);
  // The descriptor is closed by now, so success shows that no write was tried.
  EXPECT_TRUE(WriteAllBytes(fd, "").ok()) << "nothing to write is no write";
}

}  // namespace
}  // namespace common
