#include "common/core/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "common/core/testing/temp_folder.h"

namespace common {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

// The process umask as the kernel reports it, read without changing it.
mode_t UmaskNow() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  ADD_FAILURE() << "no Umask line in /proc/self/status";
  return 0;
}

TEST(AtomicFileWriterTest, NewFileTakesTheUmaskOfStartUpAndLeavesTheUmaskAlone) {
  // The umask is read once, before any thread can run: changing it for a
  // moment to read it would give files that other threads create meanwhile
  // mode 0666. Nothing in this test program changed it before this point.
  TempFolder folder;
  const mode_t at_start_up = UmaskNow();
  const mode_t later = at_start_up == 077 ? 022 : 077;
  const mode_t previous = ::umask(later);
  AtomicFileWriter writer;
  const std::string fresh = folder.File("fresh");
  Status opened = writer.Open(fresh);
  EXPECT_EQ(UmaskNow(), later);
  ::umask(previous);
  ASSERT_TRUE(opened.ok()) << opened.message();
  ASSERT_TRUE(writer.Append("x").ok());
  ASSERT_TRUE(writer.Commit().ok());
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~at_start_up);
  EXPECT_EQ(ReadBytes(fresh), "x");
}

}  // namespace
}  // namespace common
