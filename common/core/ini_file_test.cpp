/*
 * Runs both INI loaders against real files, special files and missing paths, and compares the
 * exact messages. The fixture fills a new temporary folder before each test. The first test sends
 * every refusal through two wordings, the second loads required files that are valid, and the
 * third covers LoadIniText, where a missing file is an empty document. Expected texts are compared
 * whole, so a changed word in either wording fails here.
 */
#include "common/core/ini_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/core/settings_file.h"
#include "common/core/testing/temp_folder.h"

namespace common {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

// Files that a required INI file cannot be, in a temporary folder.
class IniFileTest : public ::testing::Test {
 protected:
  // The ASSERT macros return from SetUp when they fail, and the test body is then skipped, so no
  // case runs with an entry missing.
  void SetUp() override {
    // A regular file, so that "plain/x.ini" makes stat fail with ENOTDIR rather than ENOENT.
    WriteBytes(folder_.File("plain"), "[A]\n");
    std::filesystem::create_directory(folder_.File("folder.ini"));
    ASSERT_EQ(::mkfifo(folder_.File("pipe.ini").c_str(), 0600), 0);
    // A socket's entry, which opening would refuse with a reason of its own.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = folder_.File("socket.ini");
    // sun_path is a small fixed array. The strict comparison leaves room for the final NUL, which
    // the copy below takes along with its size() + 1 bytes.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    // The result is kept and asserted only after the close, so a failed bind does not leak the
    // descriptor. Closing does not remove the entry from the folder: the path stays there as a
    // socket.
    const int bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(socket);
    ASSERT_EQ(bound, 0);
    // The length is given because a string made from the bare literal would end at the NUL. The 10
    // bytes are 4 for "[A]" and its LF, 3 for "k=v", then the NUL, "w" and the last LF.
    WriteBytes(folder_.File("nul.ini"), std::string("[A]\nk=v\0w\n", 10));
    WriteBytes(folder_.File("no-section.ini"), "k=v\n");
  }

  // Each test gets a fixture object of its own, and so a folder of its own; files written by one
  // test are not seen by another.
  TempFolder folder_;
};

// One refusal, worded by the converter (IniDocument's words) and by the
// relay and the viewer for a named settings file.
TEST_F(IniFileTest, EachRefusalIsWordedByTheProgram) {
  struct Case {
    const char* name;
    std::string path;  // "@/" stands for the temporary folder
    Status::Kind kind;
    std::string converter;
    std::string settings;
  };
  // The rows follow the stages of the loader: stat fails for the first three, the open refuses the
  // folder, the FIFO, socket and device are turned away by their type, then come a failing read
  // and two texts that are no INI. "A path through a file" shows why two wordings are tried: the
  // converter calls it missing, the settings wording keeps the system's reason.
  const Case cases[] = {
      {"nothing there", "@/none.ini", Status::Kind::kNotFound,
       "Cannot open file @/none.ini: No such file or directory",
       "settings file @/none.ini: no such file"},
      {"a path through a file", "@/plain/x.ini", Status::Kind::kNotFound,
       "Cannot open file @/plain/x.ini: No such file or directory",
       "settings file @/plain/x.ini: not a directory"},
      {"an empty path", "", Status::Kind::kNotFound,
       "Cannot open file : No such file or directory", "settings file : no such file"},
      {"a folder", "@/folder.ini", Status::Kind::kIoError,
       "Cannot open file @/folder.ini: Is a directory", "settings file @/folder.ini: is a folder"},
      {"a FIFO, never opened", "@/pipe.ini", Status::Kind::kIoError,
       "Cannot open file @/pipe.ini: not a regular file",
       "settings file @/pipe.ini: is not a regular file"},
      {"a socket, never opened", "@/socket.ini", Status::Kind::kIoError,
       "Cannot open file @/socket.ini: not a regular file",
       "settings file @/socket.ini: is not a regular file"},
      {"a device", "/dev/null", Status::Kind::kIoError,
       "Cannot open file /dev/null: not a regular file",
       "settings file /dev/null: is not a regular file"},
      // Its first byte cannot be read, not even by root.
      {"a read error", "/proc/self/mem", Status::Kind::kIoError,
       "Cannot read file /proc/self/mem: Input/output error",
       "settings file /proc/self/mem: input/output error"},
      {"a NUL byte", "@/nul.ini", Status::Kind::kIoError,
       "Cannot open file @/nul.ini: not an INI text file (it holds a NUL byte)",
       "settings file @/nul.ini: not an INI text file (it holds a NUL byte)"},
      {"text but no section", "@/no-section.ini", Status::Kind::kIoError,
       "Cannot open file @/no-section.ini: not an INI text file (it holds text but no section)",
       "settings file @/no-section.ini: not an INI text file (it holds text but no section)"},
  };
  auto in_folder = [&](std::string text) {
    // Only the '@' is replaced and the slash stays, so "@/none.ini" becomes the folder's path
    // followed by "/none.ini". The loop ends once no "@/" is left, which needs a folder path that
    // brings in none itself.
    for (size_t at; (at = text.find("@/")) != std::string::npos;)
      text.replace(at, 1, folder_.path().string());
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = in_folder(c.path);
    const StatusOr<IniDocument> converter = LoadRequiredIniFile(path);
    // An ASSERT, since status() is of use below only if the load failed.
    ASSERT_FALSE(converter.ok());
    EXPECT_EQ(converter.status().message(), in_folder(c.converter));
    EXPECT_EQ(converter.status().kind(), c.kind);
    // The same path again with the other wording: the refusal is found anew, and only its text may
    // differ.
    const StatusOr<IniDocument> settings = LoadRequiredIniFile(path, SettingsFileWording);
    ASSERT_FALSE(settings.ok());
    EXPECT_EQ(settings.status().message(), in_folder(c.settings));
  }
}

TEST_F(IniFileTest, ARequiredFileOfIniTextLoadsBoundToItsPath) {
  struct Case {
    const char* name;
    std::string text;
    size_t sections;
  };
  // The first text has a byte order mark, a comment and CRLF line ends, none of which may hide a
  // section. The other two have no section and yet must not be refused as "text but no section".
  const Case cases[] = {
      {"sections", "\xEF\xBB\xBF; list\r\n[A]\r\nk=v\r\n[B]\r\n", 2},
      {"an empty file", "", 0},
      {"comments alone", "; nothing yet\n\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.File("list.ini");
    // Every round writes the same path, so each text has to replace the one before it: the second
    // case expects 0 sections where the first had 2.
    WriteBytes(path, c.text);
    const StatusOr<IniDocument> loaded = LoadRequiredIniFile(path);
    ASSERT_TRUE(loaded.ok()) << loaded.status().message();
    EXPECT_EQ(loaded->section_count(), c.sections);
    EXPECT_EQ(loaded->path(), path);
  }
}

// A file to append to may be missing, but what is there must be INI text.
TEST_F(IniFileTest, IniTextMayBeMissingButNotSomethingElse) {
  const std::string missing = folder_.File("new.ovl");
  const StatusOr<IniDocument> empty = LoadIniText(missing);
  ASSERT_TRUE(empty.ok()) << empty.status().message();
  EXPECT_EQ(empty->section_count(), 0u);
  // The document is bound to the path although nothing is there.
  EXPECT_EQ(empty->path(), missing);

  WriteBytes(folder_.File("kept.ovl"), "[Symbol 1]\r\nTyp=6\r\n");
  const StatusOr<IniDocument> kept = LoadIniText(folder_.File("kept.ovl"));
  ASSERT_TRUE(kept.ok()) << kept.status().message();
  // The line ends in CRLF, so an exact "6" also shows that the CR is not taken into the value.
  EXPECT_EQ(kept->ReadString("Symbol 1", "Typ", ""), "6");

  // The two refusals arise in different places: the NUL byte is found through not_ini_reason()
  // after a Load that went well, while the folder makes Load itself fail. The messages are
  // nevertheless those of the converter's wording.
  const struct {
    const char* name;
    std::string path;
    std::string message;
  } refused[] = {
      {"a NUL byte", folder_.File("nul.ini"),
       "Cannot open file " + folder_.File("nul.ini") +
           ": not an INI text file (it holds a NUL byte)"},
      {"a folder", folder_.File("folder.ini"),
       "Cannot open file " + folder_.File("folder.ini") + ": Is a directory"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const StatusOr<IniDocument> loaded = LoadIniText(c.path);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.status().message(), c.message);
  }
}

}  // namespace
}  // namespace common
