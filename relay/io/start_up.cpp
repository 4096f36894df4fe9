/*
 * Turns the parsed command-line options, the environment and the settings file into one StartUp,
 * then words it for the user and builds the debug log from it. PrepareStartUp has to run first,
 * since the note, the help text and the log all read the StartUp it returns. A settings file that
 * cannot be loaded ends it with that status, while single bad values only produce warnings.
 * Nothing here opens the receiver or a port.
 */
#include "relay/io/start_up.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/core/command_line.h"
#include "common/core/decimal_separator.h"
#include "common/core/ini_document.h"
#include "common/core/user_folders.h"
#include "common/relay_link/settings_lookup.h"

namespace relay {
namespace {

// The folder of the running program, where the debug log may go.
std::string ProgramDirectory() {
  std::error_code ec;
  // With the error_code overload a failed read does not throw; the folder then falls back to ".",
  // the current directory.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

}  // namespace

common::StatusOr<StartUp> PrepareStartUp(const RelayOptions& options) {
  StartUp start;
  const std::string program_directory = ProgramDirectory();
  const common::UserFolders folders = common::UserFoldersFromEnvironment();
  // A file named with --config must be there and be usable; one that was
  // only looked for and found still has to be readable.
  const std::optional<std::string> named =
      options.config_path.empty() ? std::nullopt : std::optional(options.config_path);
  const relay_link::SettingsSource source =
      relay_link::LocateSettings(named, relay_link::SettingsPlacesFromEnvironment());
  start.config_file = source.path;
  const common::StatusOr<common::IniDocument> ini = relay_link::LoadSettings(source);
  if (!ini.ok()) return ini.status();
  // A reference into start, so every assignment below lands in the returned value. The fields not
  // set here keep their Config defaults, among them a null debug_log.
  RelayService::Config& config = start.config;
  config.settings = ReadRelaySettings(*ini);
  for (const std::string& warning : config.settings.warnings) {
    std::fprintf(stderr, "fixrelay: %s: %s\n", start.config_file.c_str(), warning.c_str());
  }
  config.simulation = options.simulation;
  start.debug = options.debug;
  // A folder given in the options wins without any check here. Otherwise the program's own folder
  // is offered as usable only if it belongs to the effective user and is writable.
  start.log_directory =
      !options.log_directory.empty()
          ? options.log_directory
          : DefaultLogDirectory(program_directory,
                                common::FolderBelongsToUser(program_directory, ::geteuid()) &&
                                    ::access(program_directory.c_str(), W_OK) == 0,
                                ::geteuid() == 0, folders);
  config.decimal_separator = common::SystemDecimalSeparator();
  return start;
}

namespace {

// Where an address setting listens, in words: "every address",
// "127.0.0.1 and ::1", or the setting's own address or host name.
std::string AddressSettingText(const std::string& setting) {
  if (setting.empty()) return "127.0.0.1 and ::1";
  if (setting == "any") return "every address";
  return setting;
}

}  // namespace

std::string SettingsNote(const StartUp& start) {
  const RelaySettings& settings = start.config.settings;
  const std::string file = std::filesystem::path(start.config_file).filename().string();
  // Each value as the relay uses it, and where a value in the file was
  // refused, that it is the default and why.
  auto refused = [&](std::string_view key) { return common::RefusedNote(settings.refused, key, file); };
  std::string note =
      "Settings: " + relay_link::SettingsSourceText({start.config_file, false});
  note += "\nReceiver: " + settings.device + refused("comport") + ", " +
          std::to_string(BaudRateBitsPerSecond(settings.baud_rate)) + " bit/s" +
          refused("baudrate");
  note += "\nTCP port: " + settings.tcp_port + " on " + AddressSettingText(settings.ip_address) +
          refused("ipport");
  note += "\nSent there: ";
  note += settings.mode == RelayMode::kRaw ? "raw NMEA" : "records";
  note += refused("rawmode");
  note += "\nJSON port (gpsd protocol): " +
          (settings.json_port == "0"
               ? std::string("none")
               : settings.json_port + " on " + AddressSettingText(settings.json_address)) +
          refused("jsonport");
  // An empty optional compares less than any number, so a setting that does not parse gives no
  // warning. 32767 passes silently, 32768 warns.
  if (const std::optional<uint16_t> port = ParseTcpPort(settings.json_port); port > 32767) {
    note += "\nWarning: QGIS 3.22 reads the port as a signed 16-bit number and cannot reach"
            "\na JSON port above 32767";
  }
  // A refused value has been replaced by the default, so the comparison alone would hide the
  // refusal; the second test keeps the line in that case.
  if (settings.simulated_position != kDefaultSimulatedPosition || !refused("simposition").empty())
    note += "\nSimulated position (-s): " + settings.simulated_position + refused("simposition");
  note += "\nDebug log: " + start.log_directory + (start.debug ? "" : " (only with -d)") +
          refused("debuglogfiles");
  if (!settings.warnings.empty()) {
    note += "\nNot used in " + file + ":";
    for (const std::string& warning : settings.warnings) note += "\n  " + warning;
  }
  return note;
}

void PrintHelp(const StartUp& start) {
  std::printf("%s\nIn use now:\n", common::UsageText(RelayCommandSpec()).c_str());
  const std::string note = SettingsNote(start);
  size_t begin = 0;
  // For "a\nb" the first pass prints "a" and moves begin to 2; the second finds no line break, so
  // substr's oversized count is cut at the end of the text and the loop breaks.
  while (begin <= note.size()) {
    const size_t end = note.find('\n', begin);
    std::printf("  %s\n", note.substr(begin, end - begin).c_str());
    if (end == std::string::npos) break;
    begin = end + 1;
  }
}

DebugLog MakeDebugLog(const StartUp& start) {
  DebugLog log(start.config.clock);
  // Level 0 without -d matches the "(only with -d)" that SettingsNote puts after the folder.
  log.SetLevel(start.debug ? 3 : 0);
  log.SetLogDirectory(start.log_directory);
  log.SetMaxRotatedFiles(start.config.settings.debug_log_files);
  return log;
}

void SayOnStandardError(const QString& text) {
  // The temporary byte array lives until fprintf returns, so its pointer stays valid for the call.
  std::fprintf(stderr, "fixrelay: %s\n", text.toLocal8Bit().constData());
}

}  // namespace relay
