#include "common/core/user_folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/core/testing/temp_folder.h"

namespace common {
namespace {

using testing::TempFolder;

uid_t OwnerOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_uid;
}

TEST(UserFoldersTest, AFolderBelongsToItsOwnerOnly) {
  TempFolder folder;
  const std::string own = folder.File("portable");
  std::filesystem::create_directory(own);
  const uid_t owner = OwnerOf(own);
  ASSERT_EQ(owner, ::geteuid());
  EXPECT_TRUE(FolderBelongsToUser(own, owner));
  EXPECT_TRUE(FolderBelongsToUser(own + "/", owner));
  EXPECT_FALSE(FolderBelongsToUser(own, owner + 1)) << "another user's";
  EXPECT_FALSE(FolderBelongsToUser(folder.File("missing"), owner));
  testing::WriteBytes(folder.File("file"), "x");
  EXPECT_FALSE(FolderBelongsToUser(folder.File("file"), owner)) << "not a folder";
}

TEST(UserFoldersTest, RootsSystemFoldersAreNotItsOwn) {
  // root owns these, yet an installed program's folder is no portable copy;
  // /bin is a link to /usr/bin on Debian 12, and is refused either way.
  for (const char* folder : {"/usr/bin", "/bin", "/usr/sbin", "/usr/local/bin", "/usr/lib", "/etc",
                             "/opt"}) {
    SCOPED_TRACE(folder);
    if (!std::filesystem::is_directory(folder)) continue;  // /opt may be missing
    ASSERT_EQ(OwnerOf(folder), 0u);
    EXPECT_FALSE(FolderBelongsToUser(folder, 0));
  }
  // A folder of root's own outside them: a temporary one, made root's when
  // the test runs as root; names that only begin like a system folder.
  TempFolder folder;
  const std::string lookalike = folder.File("usr");
  std::filesystem::create_directory(lookalike);
  EXPECT_EQ(FolderBelongsToUser(lookalike, 0), ::geteuid() == 0);
}

}  // namespace
}  // namespace common
