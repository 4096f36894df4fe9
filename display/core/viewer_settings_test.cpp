/*
 * Checks loading through real files in a temporary folder, and the note through settings built by
 * hand. The loading cases go through LoadViewerSettings, so they cover the file lookup's result as
 * well as the reading of the section.
 */
#include "display/core/viewer_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/core/testing/temp_folder.h"

namespace display {
namespace {

using common::testing::TempFolder;
using common::testing::WriteBytes;

TEST(ViewerSettingsTest, ReadsSectionMonitorWithDefaultsForMissingKeys) {
  const ViewerSettings defaults;
  struct SettingsCase {
    const char* name;
    // An empty string still writes a file, so "no file" and "empty file" reach the defaults by
    // different ways.
    const char* ini;  // nullptr: no file
    ViewerSettings settings;
  };
  const SettingsCase cases[] = {
      {"no file", nullptr, defaults},
      {"empty file", "", defaults},
      {"both keys", "[monitor]\r\nusegps_port=3000\r\nusegps_addr=gps.local\r\n",
       {"3000", "gps.local", {}}},
      {"port only", "[monitor]\nusegps_port=3001\n", {"3001", defaults.server_address, {}}},
      {"address only", "[monitor]\nusegps_addr=::1\n", {defaults.server_port, "::1", {}}},
      {"blanks around keys and values, any letter case",
       "[Monitor]\n  USEGPS_PORT = 3002 \n", {"3002", defaults.server_address, {}}},
      {"the relay's section is not ours",
       "[gpsd]\nusegps_port=4000\nrawmode=1\n[monitor]\nusegps_addr=10.0.0.7\n",
       {defaults.server_port, "10.0.0.7", {}}},
      {"port kept as text, even when it is no number", "[monitor]\nusegps_port=gps\n",
       {"gps", defaults.server_address, {}}},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("monitor.ini");
    if (c.ini != nullptr) WriteBytes(path, c.ini);
    // Without a file the path is empty and nothing is required to exist, which must load as the
    // defaults and not as an error.
    const relay_link::SettingsSource source{c.ini != nullptr ? path : "", false};
    const common::StatusOr<ViewerSettings> settings = LoadViewerSettings(source);
    ASSERT_TRUE(settings.ok()) << settings.status().message();
    // Equality includes the warnings, so these cases also expect none, even for the keys in
    // [gpsd].
    EXPECT_EQ(*settings, c.settings);
  }
}

TEST(ViewerSettingsTest, FileThatMustExistOrCannotBeReadIsAnError) {
  TempFolder folder;
  // A folder under the file's name exists but cannot be read as a file, so loading must fail even
  // when must_exist is false.
  std::filesystem::create_directory(folder.File("monitor.ini"));
  struct ErrorCase {
    const char* name;
    std::string path;
    bool must_exist;
  };
  const ErrorCase cases[] = {
      {"missing, but required", folder.File("typo.ini"), true},
      {"a folder", folder.File("monitor.ini"), false},
      {"a folder, required", folder.File("monitor.ini"), true},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const common::Status status = LoadViewerSettings({c.path, c.must_exist}).status();
    EXPECT_FALSE(status.ok());
    // The message has to contain the path, so that the user can tell which file failed.
    EXPECT_NE(status.message().find(c.path), std::string::npos) << status.message();
  }
}

TEST(ViewerSettingsTest, NoteNamesTheFileAndTheServer) {
  // The braces fill port before address, the order of the struct's members, while the note puts
  // the address first.
  EXPECT_EQ(ViewerSettingsNote({"/etc/karvex/monitor.ini", false}, {"2948", "gps.local", {}}),
            "Settings: /etc/karvex/monitor.ini\nServer: gps.local port 2948");
  // An empty source and default settings: no remarks and no "Not used" part may follow the server
  // line.
  EXPECT_EQ(ViewerSettingsNote({}, {}),
            "Settings: defaults (no monitor.ini found)\nServer: 127.0.0.1 port 2947");
}

}  // namespace
}  // namespace display
