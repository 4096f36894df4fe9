// Where fixrelay and fixview find monitor.ini, asked of the real programs:
// both name the same file in --help, and read it. The user's folders and
// the system folder are temporary ones (HOME, XDG_CONFIG_HOME and
// KARVEX_TEST_ETC_DIR), so the machine's own settings never count.

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <string>
#include <vector>

#include "common/core/testing/temp_folder.h"
#include "common/qt/testing/pinned_locale.h"

namespace {

using common::testing::TempFolder;
using common::testing::WriteBytes;

constexpr int kWaitMs = 10000;  // only reached when a test fails

// A file for both programs whose ports say which one was read.
std::string SettingsWithPort(int port) {
  return "[gpsd]\nipport=" + std::to_string(port) + "\n[monitor]\nusegps_port=" +
         std::to_string(port) + "\n";
}

// The -1 stays when the program did not end; no test expects it.
struct ProgramRun {
  int exit_code = -1;
  std::string output;
  std::string errors;
};

class SettingsPlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(common::testing::ExpectPinnedLocale());
    // Only the folders are made, with no monitor.ini in them. Each test writes the files it needs,
    // so a place counts as empty unless a case fills it.
    for (const char* name : {"work", "home/.config/karvex", "xdg/karvex", "etc"}) {
      std::filesystem::create_directories(folder_.File(name));
    }
  }

  // Runs `program` in work/ with HOME=home and, when `with_xdg`,
  // XDG_CONFIG_HOME=xdg; etc/ stands for /etc/karvex.
  ProgramRun Run(const char* program, const QStringList& args, bool with_xdg) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // XDG_CONFIG_HOME is removed first and set again only on request. Otherwise the value of
    // whoever runs the tests would reach the cases that are to go without it.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME"}) {
      environment.remove(name);
    }
    environment.insert("HOME", QString::fromStdString(folder_.File("home")));
    if (with_xdg) environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder_.File("xdg")));
    environment.insert("KARVEX_TEST_ETC_DIR", QString::fromStdString(folder_.File("etc")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder_.File("work")));
    process.start(program, args);
    ProgramRun run;
    // Also false when the program could not be started. After kill() the second wait lets the
    // process end before its QProcess is destroyed.
    if (!process.waitForFinished(kWaitMs)) {
      ADD_FAILURE() << program << " did not end";
      process.kill();
      process.waitForFinished();
      return run;
    }
    run.exit_code = process.exitCode();
    run.output = process.readAllStandardOutput().toStdString();
    run.errors = process.readAllStandardError().toStdString();
    return run;
  }

  TempFolder folder_;
};

// The order checked is --config, the working folder, the config home, then the system folder. The
// config home is one place and not two: with XDG_CONFIG_HOME set, ~/.config is not looked at, even
// when the other folder holds no file.
TEST_F(SettingsPlacesTest, BothProgramsReadTheSameFile) {
  const std::string in_work = folder_.File("work/monitor.ini");
  const std::string in_home = folder_.File("home/.config/karvex/monitor.ini");
  const std::string in_xdg = folder_.File("xdg/karvex/monitor.ini");
  const std::string in_etc = folder_.File("etc/monitor.ini");
  const std::string named = folder_.File("car.ini");
  struct PlaceCase {
    const char* name;
    std::vector<std::pair<std::string, int>> files;  // path, port
    bool with_xdg;
    bool with_config;  // --config car.ini
    std::string settings;  // the "Settings:" line of --help
    int port;              // read from that file; 2947: the default
  };
  // Each place has a port of its own, 3001 to 3005, and none is the default 2947, so a wrong
  // choice shows in the number as well as in the path.
  const PlaceCase cases[] = {
      {"no file anywhere", {}, true, false, "defaults (no monitor.ini found)", 2947},
      {"working folder alone", {{in_work, 3001}}, true, false, in_work, 3001},
      {"XDG_CONFIG_HOME alone", {{in_xdg, 3002}}, true, false, in_xdg, 3002},
      {"~/.config without XDG_CONFIG_HOME", {{in_home, 3003}}, false, false, in_home, 3003},
      {"XDG_CONFIG_HOME hides ~/.config", {{in_home, 3003}}, true, false,
       "defaults (no monitor.ini found)", 2947},
      {"system folder alone", {{in_etc, 3004}}, true, false, in_etc, 3004},
      {"working folder before the system folder", {{in_work, 3001}, {in_etc, 3004}}, true, false,
       in_work, 3001},
      {"config home before the system folder", {{in_xdg, 3002}, {in_etc, 3004}}, true, false,
       in_xdg, 3002},
      {"--config before every place", {{in_work, 3001}, {in_xdg, 3002}, {named, 3005}}, true, true,
       named, 3005},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [path, port] : c.files) WriteBytes(path, SettingsWithPort(port));
    QStringList args{"--help"};
    if (c.with_config) args << "--config" << QString::fromStdString(named);
    const std::string port = std::to_string(c.port);
    const ProgramRun relay = Run(FIXRELAY_PROGRAM, args, c.with_xdg);
    EXPECT_EQ(relay.exit_code, 0) << relay.errors;
    // The newline belongs to the search: it makes the path end there, so a longer one does not
    // pass.
    EXPECT_NE(relay.output.find("  Settings: " + c.settings + "\n"), std::string::npos)
        << relay.output;
    // The newline straight after "address" also rules out the note "(the default; ...)" that the
    // relay adds when it refuses a value.
    EXPECT_NE(relay.output.find("  TCP port: " + port + " on every address\n"), std::string::npos) << relay.output;
    const ProgramRun viewer = Run(FIXVIEW_PROGRAM, args, c.with_xdg);
    EXPECT_EQ(viewer.exit_code, 0) << viewer.errors;
    EXPECT_NE(viewer.output.find("  Settings: " + c.settings + "\n"), std::string::npos)
        << viewer.output;
    EXPECT_NE(viewer.output.find("  Server: 127.0.0.1 port " + port + "\n"), std::string::npos)
        << viewer.output;
    // The cases share one folder, so a file left here could be found by the next case in a place
    // that is meant to be empty.
    for (const auto& [path, port] : c.files) std::filesystem::remove(path);
  }
}

// A file named with --config must be there, whatever the places hold.
TEST_F(SettingsPlacesTest, MissingNamedFileEndsBothPrograms) {
  // Two usable files lie in wait: a program that fell back on them would print its help and end
  // with 0, and the test would notice.
  WriteBytes(folder_.File("work/monitor.ini"), SettingsWithPort(3001));
  WriteBytes(folder_.File("etc/monitor.ini"), SettingsWithPort(3004));
  const std::string missing = folder_.File("typo.ini");
  for (const char* program : {FIXRELAY_PROGRAM, FIXVIEW_PROGRAM}) {
    SCOPED_TRACE(program);
    const ProgramRun run = Run(program, {"--help", "--config", QString::fromStdString(missing)}, true);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.errors.find("settings file " + missing + ": no such file"), std::string::npos)
        << run.errors;
    // Even --help prints nothing when the named file is missing.
    EXPECT_EQ(run.output, "");
  }
}

}  // namespace
