/*
 * Turns the gpsd section of an INI document and the command line into the structs the relay starts
 * from. The SettingSpec constants hold the name, default and meaning of the keys; kCheckedKeys
 * pairs them with check functions and feeds both the usage table and the warnings.
 * ReadRelaySettings settles the values first, with silent fallbacks, and then runs CheckSettings
 * to report what was refused, so reading and checking must apply the same tests.
 * ParseRelayArguments is driven by RelayCommandSpec, which also carries the usage text.
 */
#include "relay/core/relay_settings.h"

#include "common/core/number_text.h"
#include "common/core/settings_check.h"
#include "common/relay_link/port_address.h"

namespace relay {
namespace {

constexpr const char* kSection = "gpsd";

// Defaults are text because the usage lists them and the reader takes them when a key is absent.
// Two are repeated elsewhere: a refused baudrate falls back to BaudRate::k4800 and a refused
// debuglogfiles to the initial value in RelaySettings, so a new default has to be changed in both
// places.
constexpr common::SettingSpec kComport{"comport", "1", "serial port n is /dev/ttyS{n-1}"};
// The empty default means that no device was named, which leaves the choice to comport.
constexpr common::SettingSpec kDevice{"device", "",
                                      "any device path, e.g. /dev/ttyUSB0; wins over comport"};
constexpr common::SettingSpec kBaudRate{"baudrate", "4800", "1200, 2400, 4800 or 9600"};
constexpr common::SettingSpec kRawMode{"rawmode", "no",
                                       "\"yes\": forward the receiver's own sentences"};
constexpr common::SettingSpec kIpPort{"ipport", "2947", "TCP port for the clients"};
constexpr common::SettingSpec kIpAddress{
    "ipaddress", "any",
    "address or host name of the TCP port; \"any\": every\naddress; empty: 127.0.0.1 and ::1"};
constexpr common::SettingSpec kJsonPort{"jsonport", "2948",
                                       "TCP port for gpsd JSON clients; 0: none"};
// Unlike ipaddress, the default is empty, so the JSON service stays on the loopback addresses
// until the file says otherwise.
constexpr common::SettingSpec kJsonAddress{
    "jsonaddress", "",
    "address or host name of the JSON port; \"any\": every\naddress; empty: 127.0.0.1 and ::1"};
constexpr common::SettingSpec kSimPosition{"simposition", kDefaultSimulatedPosition,
                                           "position sent with -s"};
constexpr common::SettingSpec kDebugLogFiles{
    "debuglogfiles", "10", "rotated debug logs kept (debug00.log ...); 0: all"};

// The fallback 0 would apply only to a default text that is no number, which neither comport nor
// baudrate has.
int32_t ReadNumber(const common::IniDocument& ini, const common::SettingSpec& setting) {
  return ini.ReadInteger(kSection, setting.key, common::ParseInt32Or(setting.default_value, 0));
}

std::string ReadText(const common::IniDocument& ini, const common::SettingSpec& setting) {
  return ini.ReadString(kSection, setting.key, setting.default_value);
}

// Like the other Problem functions, returns an empty text for a good value and otherwise the words
// that follow the value in its warning: comport "COM3" is no whole number; using 1.
std::string NumberProblem(std::string_view value) {
  return common::ParseInt32(value) ? "" : "is no whole number";
}
// The rate is looked up only once it has parsed: 4800baud fails the first step and 19200 the
// second, with the same words for both.
std::string BaudRateProblem(std::string_view value) {
  const std::optional<int32_t> rate = common::ParseInt32(value);
  return rate && BaudRateFromBitsPerSecond(*rate) ? "" : "is not 1200, 2400, 4800 or 9600";
}
std::string RawModeProblem(std::string_view value) {
  return value == "yes" || value == "no" ? "" : "is neither \"yes\" nor \"no\" (in lower case)";
}
// Asks the same ParseTcpPort as UsedPort, so the warning appears just when UsedPort puts the
// default in place of the value.
std::string PortProblem(std::string_view value) {
  return ParseTcpPort(std::string(value)) ? "" : "is no port (0 to 65535)";
}
std::string PositionProblem(std::string_view value) {
  return IsSimulatedPosition(std::string(value))
             ? ""
             : "is not of the form \"" + std::string(kDefaultSimulatedPosition) + "\"";
}
std::string LogFilesProblem(std::string_view value) {
  const std::optional<int32_t> count = common::ParseInt32(value);
  return count && *count >= 0 ? "" : "is not a number of files (0 or more)";
}

// Every key of section "gpsd" with the check of its value, in the order the
// usage lists them: a key joins the usage and the warnings by its row here.
// A refused value gives the key's default.
const common::CheckedKey kCheckedKeys[] = {
    {&kComport, NumberProblem},   {&kDevice},
    {&kBaudRate, BaudRateProblem}, {&kRawMode, RawModeProblem},
    {&kIpPort, PortProblem},       {&kIpAddress},
    {&kJsonPort, PortProblem},     {&kJsonAddress},
    {&kSimPosition, PositionProblem},
    {&kDebugLogFiles, LogFilesProblem},
};

// The port a value names, written as the service reads it: a refused one
// is the default, and "00" is "0" (for the JSON port: none).
std::string UsedPort(const std::string& text, const common::SettingSpec& setting) {
  // Writing the parsed number back drops blanks and leading zeros: "02949" becomes "2949". "70000"
  // does not parse and gives the default.
  const std::optional<uint16_t> port = ParseTcpPort(text);
  return port ? std::to_string(*port) : std::string(setting.default_value);
}

}  // namespace

// The table is built on the first call and then kept, so its address stays valid for
// RelayCommandSpec(), which stores it.
const common::SettingsTable& RelaySettingsTable() {
  // The usage lists the keys the warnings check, in their order.
  static const common::SettingsTable table = [] {
    common::SettingsTable keys{"monitor.ini", kSection, {}};
    for (const common::CheckedKey& key : kCheckedKeys) keys.keys.push_back(*key.setting);
    return keys;
  }();
  return table;
}

// An unusable value does not fail the call: a default takes its place, and the check at the end
// reports it in warnings and refused.
RelaySettings ReadRelaySettings(const common::IniDocument& ini) {
  RelaySettings settings;
  // The cast keeps the low 8 bits: 263 is 256 + 7 and so means port 7, which is /dev/ttyS6. Both 0
  // and 256 come out as 0, which leaves the default device in place.
  const auto port = static_cast<uint8_t>(ReadNumber(ini, kComport));
  if (port != static_cast<uint8_t>(PortNumber::kCustom)) settings.device = PortDeviceName(port);
  const std::string device = ReadText(ini, kDevice);
  // Has to come after comport, so that a named device replaces the one derived from the port
  // number.
  if (!device.empty()) settings.device = device;
  settings.baud_rate =
      BaudRateFromBitsPerSecond(ReadNumber(ini, kBaudRate)).value_or(BaudRate::k4800);
  if (ReadText(ini, kRawMode) == "yes") settings.mode = RelayMode::kRaw;
  settings.tcp_port = UsedPort(ReadText(ini, kIpPort), kIpPort);
  settings.ip_address = ReadText(ini, kIpAddress);
  settings.json_port = UsedPort(ReadText(ini, kJsonPort), kJsonPort);
  settings.json_address = ReadText(ini, kJsonAddress);
  // An absent key and a malformed text both fail the form check, and the position set in
  // RelaySettings stays.
  const std::string position = ini.ReadString(kSection, kSimPosition.key, "");
  if (IsSimulatedPosition(position)) settings.simulated_position = position;
  const std::string files = ReadText(ini, kDebugLogFiles);
  const std::optional<int32_t> count = common::ParseInt32(files);
  // The same condition as in LogFilesProblem; a value that fails it leaves the initial 10. 0
  // passes, since it stands for keeping all logs.
  if (count && *count >= 0) settings.debug_log_files = *count;
  // Only reports, as the values are already settled. A warning names the default as the value in
  // use, so a condition changed above must change in the matching Problem function too.
  common::SettingsCheck check = common::CheckSettings(ini, kSection, kCheckedKeys);
  settings.warnings = std::move(check.warnings);
  settings.refused = std::move(check.refused);
  return settings;
}

std::optional<uint16_t> ParseTcpPort(const std::string& text) {
  // Trimmed only for the test for zeros; ParsePortNumber gets the text as it came.
  const std::string_view digits = common::TrimControl(text);
  // Any run of zeros is port 0, so "00" gives 0. The check for empty is needed because
  // find_first_not_of finds nothing in an empty text either, and a blank value would then pass as
  // port 0.
  if (!digits.empty() && digits.find_first_not_of('0') == std::string_view::npos) return 0;
  return relay_link::ParsePortNumber(text);
}

const common::CommandSpec& RelayCommandSpec() {
  using Kind = common::OptionSpec::Kind;
  // The ports and client limits in these texts are plain words, not taken from constants, and have
  // to be kept in step by hand. --help has no row here although ParseRelayArguments asks for it:
  // the common parser supplies it.
  static const common::CommandSpec spec{
      .program = "fixrelay",
      .summary = "Reads NMEA 0183 from a serial GPS receiver and relays the position to up to\n"
                 "10 TCP clients (port 2947 unless monitor.ini says otherwise), and to up to\n"
                 "32 programs written for gpsd on its JSON port (2948 on 127.0.0.1 and ::1).",
      .options =
          {
              {"config", Kind::kValue, "FILE",
               "read the settings from FILE, which must be an INI\n"
               "text file"},
              {"log-dir", Kind::kValue, "DIR",
               "write the debug log into DIR; without it the log goes\n"
               "beside the program when that folder is the user's own\n"
               "(a portable copy), else to $XDG_STATE_HOME/karvex\n"
               "(~/.local/state/karvex), or /var/log/karvex for root"},
              {"headless", Kind::kFlag, "",
               "run without a window; clients are listed on\n"
               "standard error; SIGINT, SIGTERM or SIGHUP says\n"
               "good-bye to every client and ends"},
          },
      .operands = "[-d] [-s]",
      .operand_words =
          {
              {"-d", "write a debug log (debug.log, rotated past 1 MiB;\n"
                     "debuglogfiles rotations kept, debug00.log the oldest)"},
              {"-s", "simulation: send a fixed position instead of the\n"
                     "receiver's (-d and -s count as the first or second\n"
                     "plain parameter; any other plain parameter is a\n"
                     "usage error)"},
          },
      .settings = &RelaySettingsTable(),
      .notes = "Exit status: 0 ended by a signal or by closing the window; 1 the settings\n"
               "file cannot be used (missing, a folder, unreadable, not INI text) or\n"
               "(--headless) the TCP port cannot be listened on; 2 a usage error, or no\n"
               "display for the window.\n",
      .wording = common::CommandSpec::Wording::kPlain,
  };
  return spec;
}

common::StatusOr<RelayOptions> ParseRelayArguments(const std::vector<std::string>& args) {
  RelayOptions options;
  common::StatusOr<common::ParsedOptions> read = common::ParseOptions(RelayCommandSpec(), args);
  if (!read.ok()) return read.status();
  const common::ParsedOptions& parsed = *read;
  options.config_path = parsed.Value("config");
  options.log_directory = parsed.Value("log-dir");
  options.headless = parsed.Has("headless");
  options.help = parsed.Has("help");
  const std::vector<std::string>& words = parsed.operands();
  for (size_t i = 0; i < words.size(); ++i) {
    // The index counts the words left after options and their values are gone. In "-d -s -d" the
    // last word is a known one but has index 2, so it falls through to the error. "-s -s" is
    // accepted and sets the same flag twice.
    if (i < 2 && words[i] == "-d") {
      options.debug = true;
    } else if (i < 2 && words[i] == "-s") {
      options.simulation = true;
    } else {
      return common::Status::InvalidArgument(
          "unexpected argument " + words[i] +
          " (only -d and -s, as the first or second plain parameter)");
    }
  }
  return options;
}

std::string DefaultLogDirectory(const std::string& program_directory, bool beside_program,
                                bool root, const common::UserFolders& folders) {
  // Tested before root, so a portable copy run by root logs beside itself and not in
  // kSystemLogDirectory.
  if (beside_program) return program_directory;
  return root ? kSystemLogDirectory : folders.state_home + "/karvex";
}

}  // namespace relay
