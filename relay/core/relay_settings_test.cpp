/*
 * Checks how monitor.ini and the command line become RelaySettings and RelayOptions.
 * SettingsFrom() writes a real file with the given lines in its gpsd section, loads it and reads
 * the settings, so parsing, fallbacks and warnings are tested together. Expected warnings quote
 * line numbers, which depend on the three lines SettingsFrom() puts in front. One test walks
 * RelaySettingsTable() itself and so fails when a key is added without a value for it here. Port
 * texts, command lines and the log folder are tested by calling their functions directly.
 */
#include "relay/core/relay_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "common/core/testing/temp_folder.h"

namespace relay {
namespace {

using common::testing::TempFolder;
using common::testing::WriteBytes;

RelaySettings SettingsFrom(const std::string& gpsd_lines) {
  TempFolder folder;
  WriteBytes(folder.File("monitor.ini"), "[monitor]\r\nusegps_port=1\r\n[gpsd]\r\n" + gpsd_lines);
  common::IniDocument ini;
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not compile
  // in a function that returns one.
  EXPECT_TRUE(ini.Load(folder.File("monitor.ini")).ok());
  return ReadRelaySettings(ini);
}

TEST(RelaySettingsTest, DefaultsWithoutFile) {
  // A document that was never loaded stands for a missing file: it gives the defaults without a
  // warning, unlike a loaded file that lacks the section.
  const RelaySettings settings = ReadRelaySettings(common::IniDocument());
  EXPECT_EQ(settings.device, "/dev/ttyS0");
  EXPECT_EQ(settings.baud_rate, BaudRate::k4800);
  EXPECT_EQ(settings.mode, RelayMode::kRecord);
  EXPECT_EQ(settings.tcp_port, "2947");
  EXPECT_EQ(settings.json_port, "2948");
  EXPECT_EQ(settings.json_address, "");
  EXPECT_EQ(settings.simulated_position, kDefaultSimulatedPosition);
  EXPECT_TRUE(settings.warnings.empty());
}

// A row states all four fields, so a key that disturbs another setting is noticed too. Warnings
// are not looked at here; rows with a refused value check only what is used in its place.
TEST(RelaySettingsTest, GpsdSection) {
  struct Case {
    const char* name;
    std::string lines;
    std::string device;
    BaudRate baud_rate;
    RelayMode mode;
    std::string tcp_port;
  };
  using enum BaudRate;
  // comport n names /dev/ttyS{n-1}, so 7 gives ttyS6, and 263 gives the same because 263 - 256 is
  // 7.
  const Case cases[] = {
      {"comport 0 keeps the default", "comport=0\n", "/dev/ttyS0", k4800, RelayMode::kRecord, "2947"},
      {"comport 7", "comport=7\n", "/dev/ttyS6", k4800, RelayMode::kRecord, "2947"},
      {"only the low 8 bits count", "comport=263\n", "/dev/ttyS6", k4800, RelayMode::kRecord, "2947"},
      {"not a number is the default", "comport=two\n", "/dev/ttyS0", k4800, RelayMode::kRecord, "2947"},
      {"device wins over comport", "comport=7\ndevice=/dev/ttyUSB0\n", "/dev/ttyUSB0", k4800,
       RelayMode::kRecord, "2947"},
      {"9600", "baudrate=9600\n", "/dev/ttyS0", k9600, RelayMode::kRecord, "2947"},
      {"1200", "baudrate=1200\n", "/dev/ttyS0", k1200, RelayMode::kRecord, "2947"},
      {"19200 is not offered", "baudrate=19200\n", "/dev/ttyS0", k4800, RelayMode::kRecord, "2947"},
      {"rawmode yes", "rawmode=yes\n", "/dev/ttyS0", k4800, RelayMode::kRaw, "2947"},
      {"rawmode YES is not yes", "rawmode=YES\n", "/dev/ttyS0", k4800, RelayMode::kRecord, "2947"},
      {"ipport", "ipport=12947\n", "/dev/ttyS0", k4800, RelayMode::kRecord, "12947"},
      {"keys ignore letter case, values are trimmed", "RawMode = yes\r\nIPPORT= 3000 \r\n",
       "/dev/ttyS0", k4800, RelayMode::kRaw, "3000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RelaySettings settings = SettingsFrom(c.lines);
    EXPECT_EQ(settings.device, c.device);
    EXPECT_EQ(settings.baud_rate, c.baud_rate);
    EXPECT_EQ(settings.mode, c.mode);
    EXPECT_EQ(settings.tcp_port, c.tcp_port);
  }
}

// The usage lists the keys from RelaySettingsTable(): each must be one the
// reader takes, and the default it states must be the reader's.
TEST(RelaySettingsTest, TheUsagesKeysAndDefaultsAreTheReaders) {
  // One usable value for each key, different from its default. A new key needs an entry here, or
  // the size check and the lookup below fail.
  const std::map<std::string_view, std::string> other_values = {
      {"comport", "3"}, {"device", "/dev/ttyUSB0"}, {"baudrate", "9600"}, {"rawmode", "yes"},
      {"ipport", "12947"}, {"ipaddress", "127.0.0.1"}, {"jsonport", "0"}, {"jsonaddress", "any"},
      {"simposition", "E8,12345 N50,12345 12 7"}, {"debuglogfiles", "0"}};
  // Compares field by field, so a new setting has to be added by hand. It also wants no warnings
  // on either side: a stated default that the reader refuses would otherwise pass, since the value
  // put in its place could be that very default.
  auto same = [](const RelaySettings& a, const RelaySettings& b) {
    return a.device == b.device && a.baud_rate == b.baud_rate && a.mode == b.mode &&
           a.tcp_port == b.tcp_port && a.ip_address == b.ip_address &&
           a.json_port == b.json_port &&
           a.json_address == b.json_address && a.simulated_position == b.simulated_position &&
           a.debug_log_files == b.debug_log_files && a.warnings.empty() && b.warnings.empty();
  };
  const RelaySettings defaults = ReadRelaySettings(common::IniDocument());
  const common::SettingsTable& table = RelaySettingsTable();
  EXPECT_EQ(table.section, "gpsd");
  // Equal sizes, together with the lookup of each key below, mean that both lists hold the same
  // keys, provided that the table names none twice.
  EXPECT_EQ(table.keys.size(), other_values.size());
  for (const common::SettingSpec& setting : table.keys) {
    const std::string key(setting.key);
    SCOPED_TRACE(key);
    // Fatal, because at() below throws for a key that is not in the map.
    ASSERT_EQ(other_values.count(setting.key), 1u) << "a key the reader does not take";
    EXPECT_FALSE(same(SettingsFrom(key + "=" + other_values.at(setting.key) + "\n"), defaults));
    // device and jsonaddress have an empty default and are skipped, as there is no text to write
    // after the equals sign.
    if (!setting.default_value.empty()) {
      EXPECT_TRUE(same(SettingsFrom(key + "=" + std::string(setting.default_value) + "\n"),
                       defaults));
    }
  }
}

TEST(RelaySettingsTest, SimulatedPositionIsCheckedBeforeUse) {
  EXPECT_EQ(SettingsFrom("simposition=E8,12345 N50,12345 12 7\n").simulated_position,
            "E8,12345 N50,12345 12 7");
  // The decimal points are the only fault in this text; with commas it is the good one above.
  const RelaySettings malformed = SettingsFrom("simposition=E8.12345 N50.12345 12 7\n");
  EXPECT_EQ(malformed.simulated_position, kDefaultSimulatedPosition);
  // Fatal, since the next line reads the first warning.
  ASSERT_EQ(malformed.warnings.size(), 1u);
  EXPECT_NE(malformed.warnings[0].find("E8.12345"), std::string::npos);
}

TEST(RelaySettingsTest, DebugLogFiles) {
  struct Case {
    const char* lines;
    int files;
    bool warned;
  };
  // A missing key and a key with nothing after it both give 10, but only the second is warned
  // about. 0 is a value of its own, while -1 is refused.
  const Case cases[] = {
      {"", 10, false},
      {"debuglogfiles=3\n", 3, false},
      {"debuglogfiles=0\n", 0, false},
      {"DebugLogFiles = 250\r\n", 250, false},
      {"debuglogfiles=-1\n", 10, true},
      {"debuglogfiles=many\n", 10, true},
      {"debuglogfiles=\n", 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const RelaySettings settings = SettingsFrom(c.lines);
    EXPECT_EQ(settings.debug_log_files, c.files);
    // Holds good values to no warning at all and bad ones to exactly one. It is fatal because the
    // first warning is read next.
    ASSERT_EQ(settings.warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_NE(settings.warnings[0].find("debuglogfiles"), std::string::npos);
    }
  }
}

// The mistakes people make in monitor.ini: each line gets its warning, and
// the relay uses the default in its place.
TEST(RelaySettingsTest, EachMistakeIsWarnedAndTheDefaultUsed) {
  struct Case {
    const char* name;
    std::string gpsd_lines;  // from line 4 on
    std::string warning;
    // A condition rather than a fixed result, because a key given twice ends in its second value
    // and not in the default.
    std::function<bool(const RelaySettings&)> used;
  };
  // Covers the five fields that the keys in these rows could change; comport and device share one.
  auto defaults = [](const RelaySettings& s) {
    return s.device == "/dev/ttyS0" && s.baud_rate == BaudRate::k4800 &&
           s.mode == RelayMode::kRecord && s.tcp_port == "2947" && s.json_port == "2948";
  };
  const Case cases[] = {
      {"a mistyped device", "devcie=/dev/ttyUSB0\n",
       "line 4: devcie: no such key in [gpsd]; did you mean device?", defaults},
      {"a mistyped port", "ipprot=3000\n",
       "line 4: ipprot: no such key in [gpsd]; did you mean ipport?", defaults},
      {"a rate not offered", "baudrate=115200\n",
       "line 4: baudrate \"115200\" is not 1200, 2400, 4800 or 9600; using 4800", defaults},
      {"a rate with its unit", "baudrate=4800baud\n",
       "line 4: baudrate \"4800baud\" is not 1200, 2400, 4800 or 9600; using 4800", defaults},
      {"a line without key", "4800baud\n", "line 4: \"4800baud\" is no key=value line", defaults},
      {"rawmode in capitals", "rawmode=Yes\n",
       "line 4: rawmode \"Yes\" is neither \"yes\" nor \"no\" (in lower case); using no", defaults},
      {"a port with a letter", "ipport=31113x\n",
       "line 4: ipport \"31113x\" is no port (0 to 65535); using 2947", defaults},
      {"a port past 65535", "ipport=70000\n",
       "line 4: ipport \"70000\" is no port (0 to 65535); using 2947", defaults},
      {"a JSON port that is text", "jsonport=garbage!! port 26315\n",
       "line 4: jsonport \"garbage!! port 26315\" is no port (0 to 65535); using 2948", defaults},
      {"a comport that is no number", "comport=COM3\n",
       "line 4: comport \"COM3\" is no whole number; using 1", defaults},
      {"a key given twice", "ipport=3000\nipport=3001\n",
       "line 4: ipport is given again on line 5, which is used instead",
       [](const RelaySettings& s) { return s.tcp_port == "3001"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RelaySettings settings = SettingsFrom(c.gpsd_lines);
    // Comparing the whole list also shows that one mistake gives one warning: a mistyped ipprot
    // must not lead to a second one about ipport.
    EXPECT_EQ(settings.warnings, std::vector<std::string>{c.warning});
    EXPECT_TRUE(c.used(settings));
  }
}

// The service and the usage read a port from the same text: a "0" written
// any way is the JSON port's "none", a port is written plainly.
TEST(RelaySettingsTest, PortsAreReadOnceAndWrittenAsUsed) {
  // An empty jsonport does not mean none: it is no port, so the default 2948 is used. Leading
  // zeros are dropped from 02949, while a text of zeros alone becomes the single 0.
  const std::pair<std::string, std::string> cases[] = {
      {"jsonport=00\n", "0"}, {"jsonport= 0 \n", "0"}, {"jsonport=02949\n", "2949"},
      {"jsonport=\n", "2948"}};
  for (const auto& [lines, used] : cases) {
    SCOPED_TRACE(lines);
    EXPECT_EQ(SettingsFrom(lines).json_port, used);
  }
  // The same reading for ipport, where 0 asks for any free port and not for none.
  EXPECT_EQ(SettingsFrom("ipport=00\n").tcp_port, "0");
}

TEST(RelaySettingsTest, AFileWithoutTheSectionNamesWhatItLookedFor) {
  TempFolder folder;
  // Written here because SettingsFrom() always adds a [gpsd] section, and this case needs a file
  // without one.
  WriteBytes(folder.File("monitor.ini"), "[gspd]\r\ndevice=/dev/ttyUSB0\r\nipport=3000\r\n");
  common::IniDocument ini;
  ASSERT_TRUE(ini.Load(folder.File("monitor.ini")).ok());
  const RelaySettings settings = ReadRelaySettings(ini);
  // One warning stands for the whole section; its two keys, though spelled correctly, get none of
  // their own.
  EXPECT_EQ(settings.warnings,
            std::vector<std::string>{
                "line 1: section [gspd] is not read: there is no [gpsd]; did you mean [gpsd]?"});
  EXPECT_EQ(settings.device, "/dev/ttyS0");
  EXPECT_EQ(settings.tcp_port, "2947");
}

TEST(RelaySettingsTest, TcpPortText) {
  // An optional equals a number only when it holds that number, so these lines need no separate
  // has_value().
  EXPECT_EQ(ParseTcpPort("2947"), 2947);
  EXPECT_EQ(ParseTcpPort("0"), 0);
  EXPECT_EQ(ParseTcpPort("65535"), 65535);
  EXPECT_EQ(ParseTcpPort(" 2948 "), 2948);
  EXPECT_EQ(ParseTcpPort("00"), 0);
  // Blanks around a number are dropped but one inside is not, so "29 47" fails. Signs are refused
  // even before a zero, and 65536 is the first number that uint16_t cannot hold.
  for (const char* bad : {"", "65536", "-1", "+80", "-0", "http", "29 47", "2947x"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseTcpPort(bad).has_value());
  }
}

TEST(RelaySettingsTest, CommandLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool debug, simulation;
  };
  // Places are counted once the long options are gone: "--headless -s --log-dir /tmp/l -d" leaves
  // -s and -d as first and second word, so both apply.
  const Case cases[] = {
      {"none", {}, false, false},
      {"-d", {"-d"}, true, false},
      {"-s after -d", {"-d", "-s"}, true, true},
      {"-s first", {"-s", "-d"}, true, true},
      {"long options are taken out first", {"--config", "x.ini", "-d", "-s"}, true, true},
      {"between long options", {"--headless", "-s", "--log-dir", "/tmp/l", "-d"}, true, true},
      {"the same twice", {"-s", "-s"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const common::StatusOr<RelayOptions> options = ParseRelayArguments(c.args);
    // Shows the parser's message on failure and stops before the result of a failed parse is read.
    ASSERT_TRUE(options.ok()) << options.status().message();
    EXPECT_EQ(options->debug, c.debug);
    EXPECT_EQ(options->simulation, c.simulation);
  }
  // Here the values are separate words; the next call joins them with an equals sign. --help does
  // not cut the parsing short, as the other options are still filled in.
  const common::StatusOr<RelayOptions> all =
      ParseRelayArguments({"--config", "a.ini", "--log-dir", "logs", "--headless", "--help"});
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->config_path, "a.ini");
  EXPECT_EQ(all->log_directory, "logs");
  EXPECT_TRUE(all->headless);
  EXPECT_TRUE(all->help);
  const common::StatusOr<RelayOptions> joined =
      ParseRelayArguments({"--config=b.ini", "-s", "--log-dir=/tmp/l"});
  ASSERT_TRUE(joined.ok()) << joined.status().message();
  EXPECT_EQ(joined->config_path, "b.ini");
  EXPECT_EQ(joined->log_directory, "/tmp/l");
  EXPECT_TRUE(joined->simulation);
  // ParseRelayArguments hands on the status of common::ParseOptions, so these messages must arrive
  // unchanged and with the kind kInvalidArgument.
  const std::pair<std::vector<std::string>, const char*> usage_errors[] = {
      {{"--config"}, "option --config needs a value"},
      {{"--headless=yes"}, "option --headless takes no value"},
      {{"--verbose"}, "unknown option --verbose"},
  };
  for (const auto& [args, error] : usage_errors) {
    const common::StatusOr<RelayOptions> refused = ParseRelayArguments(args);
    EXPECT_EQ(refused.status().kind(), common::Status::Kind::kInvalidArgument);
    EXPECT_EQ(refused.status().message(), error);
  }

  // Any plain parameter other than -d and -s, or a third one, is refused by
  // name.
  const std::pair<std::vector<std::string>, const char*> refused[] = {
      {{"x"}, "x"},
      {{"-d", "y"}, "y"},
      {{"x", "-s"}, "x"},
      {{"-d", "-s", "-d"}, "-d"},
      {{"-D"}, "-D"},
      {{"-", "-s"}, "-"},
      {{"--config", "a.ini", "-s", "-d", "stray"}, "stray"},
  };
  // The name is that of the first word refused: for "x -s" it is x, although -s would count in
  // second place. "-D" shows that letter case matters, and a lone "-" is taken as a plain
  // parameter. In "-d -s -d" only the place of the last word is wrong.
  for (const auto& [args, named] : refused) {
    SCOPED_TRACE(named);
    EXPECT_EQ(ParseRelayArguments(args).status().message(),
              std::string("unexpected argument ") + named +
                  " (only -d and -s, as the first or second plain parameter)");
  }
}

// Where monitor.ini is looked for is common/relay_link's lookup; the log
// folder is the relay's own.
TEST(RelaySettingsTest, LogFolderBesideTheProgramOnlyWhenItIsTheUsers) {
  // Only the second folder, the state home, may show up in a result.
  const common::UserFolders user{"/home/ann/.config", "/home/ann/.local/state"};
  const common::UserFolders root_user{"/root/.config", "/root/.local/state"};
  // The four calls cover each mix of the two flags. A program folder that is the user's own wins
  // for root as well; without it /usr/bin is ignored, and root gets the system folder instead of
  // its own state home.
  EXPECT_EQ(DefaultLogDirectory("/home/ann/karvex", true, false, user), "/home/ann/karvex");
  EXPECT_EQ(DefaultLogDirectory("/usr/bin", false, false, user), "/home/ann/.local/state/karvex");
  EXPECT_EQ(DefaultLogDirectory("/root/karvex", true, true, root_user), "/root/karvex");
  EXPECT_EQ(DefaultLogDirectory("/usr/bin", false, true, root_user), "/var/log/karvex");
}

}  // namespace
}  // namespace relay
