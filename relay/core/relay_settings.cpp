#include "relay/core/relay_settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/core/number_text.h"

namespace relay {
namespace {

constexpr const char* kSection = "gpsd";

TBaudRate BaudRateFromSetting(int32_t bits_per_second) {
  switch (bits_per_second) {
    case 1200: return br1200;
    case 2400: return br2400;
    case 9600: return br9600;
    default: return br4800;
  }
}

std::string EnvironmentOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : fallback;
}

}  // namespace

RelaySettings ReadRelaySettings(const common::IniDocument& ini) {
  RelaySettings settings;
  const auto port = static_cast<uint8_t>(ini.ReadInteger(kSection, "comport", 1));
  if (port != pnCustom) settings.device = PortDeviceName(port);
  const std::string device = ini.ReadString(kSection, "device", "");
  if (!device.empty()) settings.device = device;
  settings.baud_rate = BaudRateFromSetting(ini.ReadInteger(kSection, "baudrate", 4800));
  if (ini.ReadString(kSection, "rawmode", "no") == "yes") settings.mode = RelayMode::kRaw;
  settings.tcp_port = ini.ReadString(kSection, "ipport", "2947");
  const std::string position = ini.ReadString(kSection, "simposition", "");
  if (IsSimulatedPosition(position)) {
    settings.simulated_position = position;
  } else if (!position.empty()) {
    settings.warnings.push_back("simposition \"" + position +
                                "\" is not of the form \"E9,99363 N53,55034 0 8\"; using \"" +
                                settings.simulated_position + "\"");
  }
  return settings;
}

std::optional<uint16_t> ParseTcpPort(const std::string& text) {
  const std::optional<int32_t> port = common::ParseInt32(text);
  if (!port || *port < 0 || *port > 65535 || text.front() == '+' || text.front() == '-') {
    return std::nullopt;
  }
  return static_cast<uint16_t>(*port);
}

RelayOptions ParseRelayArguments(const std::vector<std::string>& args) {
  RelayOptions options;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      rest.push_back(arg);
      continue;
    }
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--help") {
      options.help = true;
    } else if (arg == "--config" || arg == "--log-dir") {
      if (i + 1 >= args.size()) {
        options.error = "option " + arg + " needs a value";
        return options;
      }
      (arg == "--config" ? options.config_path : options.log_directory) = args[++i];
    } else {
      options.error = "unknown option " + arg;
      return options;
    }
  }
  for (size_t i = 0; i < rest.size(); ++i) {
    if (i < 2 && rest[i] == "-d") {
      options.debug = true;
    } else if (i < 2 && rest[i] == "-s") {
      options.simulation = true;
    } else {
      options.error = "unexpected argument " + rest[i] +
                      " (only -d and -s, as the first or second plain parameter)";
      return options;
    }
  }
  return options;
}

UserFolders UserFoldersFromEnvironment() {
  const passwd* user = ::getpwuid(::getuid());
  const std::string home = EnvironmentOr("HOME", user != nullptr ? user->pw_dir : "/tmp");
  return {EnvironmentOr("XDG_CONFIG_HOME", home + "/.config"),
          EnvironmentOr("XDG_STATE_HOME", home + "/.local/state")};
}

std::vector<std::string> ConfigFileCandidates(const std::string& program_directory,
                                              const UserFolders& folders) {
  return {program_directory + "/monitor.ini", folders.config_home + "/karvex/monitor.ini",
          "/etc/karvex/monitor.ini"};
}

std::string FindConfigFile(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

std::string DefaultLogDirectory(const std::string& program_directory, bool program_dir_writable,
                                const UserFolders& folders) {
  return program_dir_writable ? program_directory : folders.state_home + "/karvex";
}

}  // namespace relay
