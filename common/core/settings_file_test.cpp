#include "common/core/settings_file.h"

#include <gtest/gtest.h>

#include <string>

#include "common/core/testing/temp_folder.h"

namespace common {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// monitor.ini as editors write it: the settings are read whatever stands
// before the section, and the file is never changed.
TEST(SettingsFileTest, ReadsAMonitorIniAsEditorsWriteIt) {
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"as the package has it", "[gpsd]\r\nport=2950\r\n"},
      {"a byte-order mark before the section", "\xEF\xBB\xBF[gpsd]\r\nport=2950\r\n"},
      {"a byte-order mark, a comment and LF", "\xEF\xBB\xBF; relay\n[gpsd]\nport = 2950\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("monitor.ini");
    WriteBytes(path, c.file);
    const StatusOr<IniDocument> ini = LoadNamedSettingsFile(path);
    ASSERT_TRUE(ini.ok()) << ini.status().message();
    EXPECT_EQ(ini->ReadInteger("gpsd", "port", 0), 2950);
    EXPECT_EQ(ReadBytes(path), c.file);
  }
  // Text without a section is still refused, a mark before it or not.
  TempFolder folder;
  const std::string path = folder.File("monitor.ini");
  WriteBytes(path, "\xEF\xBB\xBF" "port=2950\n");
  EXPECT_EQ(LoadNamedSettingsFile(path).status().message(),
            "settings file " + path + ": not an INI text file (it holds text but no section)");
}

}  // namespace
}  // namespace common
