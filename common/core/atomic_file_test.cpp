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

namespace common {
namespace {

TEST(AtomicFileWriterTest, ASweepRemovesOnlyUnlockedTemporaryFilesOfItsNameForm) {
  TempFolder folder;
  struct Case {
    const char* name;
    bool removed;
  } cases[] = {
      {".HH0412 - 26202 - 143.ovl.tmp-JTR1NA", true},  // what a killed run leaves
      {".viagovl.ovl.tmp-a1B2c3", true},
      {".trace_dozo221.log.tmp-000000", true},
      {".viagovl.ovl.tmp-ABC12", false},     // five letters: another program's
      {".viagovl.ovl.tmp-ABC12_", false},
      {"viagovl.ovl.tmp-ABC123", false},     // not hidden
      {"..tmp-ABC123", false},               // no name
      {".viagovl.ovl.temp-ABC123", false},
      {"viagovl.ovl", false},
  };
  // A file being written holds its lock: the sweep leaves it. (Its writer
  // swept the folder when it opened, while it was empty.)
  AtomicFileWriter writing;
  ASSERT_TRUE(writing.Open(folder.File("busy.ovl")).ok());
  ASSERT_TRUE(writing.Append("[Symbol 1]\r\n").ok());
  for (const Case& c : cases) testing::WriteBytes(folder.File(c.name), "[Symbol 1]\r\n");
  // A link of that form, and a folder, stay; so does the link's target.
  testing::WriteBytes(folder.File("target.ovl"), "kept");
  std::filesystem::create_symlink("target.ovl", folder.File(".link.ovl.tmp-LINK01"));
  std::filesystem::create_directory(folder.File(".dir.ovl.tmp-DIR001"));
  std::string busy_temporary;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    if (entry.path().filename().string().starts_with(".busy.ovl.tmp-")) busy_temporary = entry.path();
  ASSERT_FALSE(busy_temporary.empty());

  EXPECT_EQ(RemoveLeftoverTemporaryFiles(folder.path().string()), 3);
  for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(folder.File(c.name)), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_symlink(folder.File(".link.ovl.tmp-LINK01")));
  EXPECT_EQ(ReadBytes(folder.File("target.ovl")), "kept");
  EXPECT_TRUE(std::filesystem::is_directory(folder.File(".dir.ovl.tmp-DIR001")));
  EXPECT_TRUE(std::filesystem::exists(busy_temporary));
  ASSERT_TRUE(writing.Commit().ok());
  EXPECT_EQ(ReadBytes(folder.File("busy.ovl")), "[Symbol 1]\r\n");
}

TEST(AtomicFileWriterTest, TheFirstWriteInAFolderSweepsIt) {
  TempFolder folder;
  testing::WriteBytes(folder.File(".01.ovl.tmp-OLD001"), "left by a killed run");
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(folder.File("02.ovl")).ok());
  EXPECT_FALSE(std::filesystem::exists(folder.File(".01.ovl.tmp-OLD001")));
  writer.Abort();
  // Later writes in the folder do not look again.
  testing::WriteBytes(folder.File(".01.ovl.tmp-OLD002"), "left meanwhile");
  ASSERT_TRUE(writer.Open(folder.File("02.ovl")).ok());
  ASSERT_TRUE(writer.Commit().ok());
  EXPECT_TRUE(std::filesystem::exists(folder.File(".01.ovl.tmp-OLD002")));
}

TEST(AtomicFileWriterTest, RemoveTemporaryFilesNowTakesWhatIsBeingWritten) {
  TempFolder folder;
  AtomicFileWriter first, second;
  ASSERT_TRUE(first.Open(folder.File("a.ovl")).ok());
  ASSERT_TRUE(second.Open(folder.File("b.ovl")).ok());
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
  RemoveTemporaryFilesNow();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
  // The target was never touched: nothing stands there.
  EXPECT_FALSE(second.Commit().ok());
  EXPECT_FALSE(std::filesystem::exists(folder.File("b.ovl")));
}

}  // namespace
}  // namespace common
