/*
 * Exercises the lookup from the search order through loading to the environment. The fixture
 * supplies three places inside a temporary folder, so most tests pass them in directly; only the
 * last one reads the process's own variables and working folder, which it changes for its
 * duration.
 */
#include "common/relay_link/settings_lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/core/testing/temp_folder.h"

namespace relay_link {
namespace {

using common::testing::ScopedWorkingFolder;
using common::testing::TempFolder;
using common::testing::WriteBytes;

// Sets an environment variable, or unsets it for nullptr, until the object
// goes out of scope.
class ScopedVariable {
 public:
  // The old value is copied into a string before the change, because the pointer from getenv may
  // no longer be valid after setenv.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // A variable that was unset before is unset again rather than left empty, since the two can mean
  // different things to a reader.
  ~ScopedVariable() { previous_ ? ::setenv(name_, previous_->c_str(), 1) : ::unsetenv(name_); }
  // A copy would restore the variable a second time, possibly after someone else had set it.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Not owned: the name must outlive the object, as the literals and constants used here do.
  const char* name_;
  // Empty when the variable did not exist.
  std::optional<std::string> previous_;
};

// Three places in a temporary folder: work/, config/ (config home) and etc/
// (standing in for /etc/karvex).
class SettingsLookupTest : public ::testing::Test {
 protected:
  // Makes the folders but no settings file, so each test starts with nothing to find and adds the
  // files it needs.
  SettingsLookupTest() {
    for (const char* name : {"work", "config/karvex", "etc"}) {
      std::filesystem::create_directories(folder_.File(name));
    }
    places_ = {folder_.File("work"), folder_.File("config"), folder_.File("etc")};
  }
  std::string InWork() const { return folder_.File("work/monitor.ini"); }
  std::string InConfig() const { return folder_.File("config/karvex/monitor.ini"); }
  std::string InEtc() const { return folder_.File("etc/monitor.ini"); }

  // Declared before places_ and used to fill it; the helpers above build their paths from it too.
  TempFolder folder_;
  SettingsPlaces places_;
};

TEST_F(SettingsLookupTest, FirstPlaceHoldingAFileWins) {
  EXPECT_EQ(SettingsCandidates(places_), (std::vector<std::string>{InWork(), InConfig(), InEtc()}));
  struct LookupCase {
    const char* name;
    std::vector<std::string> files;  // made before the lookup
    std::string found;
  };
  // Where several files exist, the expected one is written last, so the list order is not the
  // order of precedence.
  const LookupCase cases[] = {
      {"none: defaults", {}, ""},
      {"working folder alone", {InWork()}, InWork()},
      {"config home alone", {InConfig()}, InConfig()},
      {"system folder alone", {InEtc()}, InEtc()},
      {"working folder before config home", {InConfig(), InWork()}, InWork()},
      {"config home before system folder", {InEtc(), InConfig()}, InConfig()},
      {"working folder before system folder", {InEtc(), InWork()}, InWork()},
      {"all three", {InEtc(), InConfig(), InWork()}, InWork()},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& file : c.files) WriteBytes(file, "[monitor]\nusegps_port=3000\n");
    EXPECT_EQ(LocateSettings(std::nullopt, places_), (SettingsSource{c.found, false}));
    // The cases share one set of folders, so each removes its files; a leftover in work/ would win
    // every later lookup.
    for (const std::string& file : c.files) std::filesystem::remove(file);
  }
}

TEST_F(SettingsLookupTest, OnlyRegularFilesCount) {
  // The folder takes the path of the first candidate, so a check for mere existence would stop
  // there instead of reaching etc/.
  std::filesystem::create_directory(InWork());  // a folder named monitor.ini
  WriteBytes(InEtc(), "[gpsd]\n");
  EXPECT_EQ(LocateSettings(std::nullopt, places_).path, InEtc());
}

// The two files differ only in the port, 3000 or 3001, so the value read tells which one was
// loaded.
TEST_F(SettingsLookupTest, NamedFileWinsAndMustExist) {
  WriteBytes(InWork(), "[monitor]\nusegps_port=3000\n");
  const std::string named = folder_.File("car.ini");
  WriteBytes(named, "[monitor]\nusegps_port=3001\n");
  const SettingsSource source = LocateSettings(named, places_);
  EXPECT_EQ(source, (SettingsSource{named, true}));
  const common::StatusOr<common::IniDocument> ini = LoadSettings(source);
  ASSERT_TRUE(ini.ok());
  EXPECT_EQ(ini->ReadString("monitor", "usegps_port", ""), "3001");

  // A named file that is not there is an error, even with files in every
  // place; looked-for files are never taken instead.
  const std::string typo = folder_.File("typo.ini");
  // Locating does not test a named file, so the error appears only on loading.
  const common::StatusOr<common::IniDocument> missing = LoadSettings(LocateSettings(typo, places_));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().message(), "settings file " + typo + ": no such file");
}

TEST_F(SettingsLookupTest, LoadingWhatWasFound) {
  // An empty source has no path and is not named, which yields a document without sections, not an
  // error.
  const common::StatusOr<common::IniDocument> defaults = LoadSettings({});
  ASSERT_TRUE(defaults.ok()) << "no file: the defaults";
  EXPECT_EQ(defaults->section_count(), 0u);
  WriteBytes(InConfig(), "[monitor]\nusegps_addr=gps.local\n");
  const common::StatusOr<common::IniDocument> found =
      LoadSettings(LocateSettings(std::nullopt, places_));
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found->ReadString("monitor", "usegps_addr", ""), "gps.local");

  EXPECT_EQ(SettingsSourceText({}), "defaults (no monitor.ini found)");
  EXPECT_EQ(SettingsSourceText({InConfig(), false}), InConfig());
}

// The places of the process: its working folder, XDG_CONFIG_HOME else
// ~/.config, and /etc/karvex unless a test names another folder.
TEST_F(SettingsLookupTest, PlacesFromTheEnvironment) {
  // This folder is never created; only its path is needed to form the expected ~/.config.
  const std::string home = folder_.File("home");
  ScopedWorkingFolder here(folder_.File("work"));
  ScopedVariable home_variable("HOME", home.c_str());
  struct EnvironmentCase {
    const char* name;
    const char* config_home_variable;
    const char* etc_variable;
    SettingsPlaces places;
  };
  // The process reports its working folder with symbolic links resolved, so the expected path is
  // resolved as well; otherwise the test would fail where the temporary folder is reached through
  // a link.
  const std::string canonical_work = std::filesystem::canonical(folder_.File("work")).string();
  const EnvironmentCase cases[] = {
      {"nothing set", nullptr, nullptr, {canonical_work, home + "/.config", "/etc/karvex"}},
      {"XDG_CONFIG_HOME", "/srv/cfg", nullptr, {canonical_work, "/srv/cfg", "/etc/karvex"}},
      {"a relative XDG_CONFIG_HOME counts as unset", "cfg", nullptr,
       {canonical_work, home + "/.config", "/etc/karvex"}},
      {"the test's system folder", nullptr, "/tmp/etc-karvex",
       {canonical_work, home + "/.config", "/tmp/etc-karvex"}},
  };
  for (const EnvironmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both variables are set or unset anew for each case and put back at the end of the loop body,
    // so no case sees the settings of the one before or of the user's own session.
    ScopedVariable config_home("XDG_CONFIG_HOME", c.config_home_variable);
    ScopedVariable etc(kTestSystemFolderVariable, c.etc_variable);
    const SettingsPlaces places = SettingsPlacesFromEnvironment();
    EXPECT_EQ(places.working_folder, c.places.working_folder);
    EXPECT_EQ(places.config_home, c.places.config_home);
    EXPECT_EQ(places.system_folder, c.places.system_folder);
  }
}

}  // namespace
}  // namespace relay_link
