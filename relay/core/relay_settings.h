#pragma once
// What the relay is told at start: the "gpsd" section of monitor.ini, its
// command line, and where it puts its log. Where it finds monitor.ini is
// common/relay_link/settings_lookup.h, shared with the viewer.
//
//   [gpsd]
//   comport=1
//   baudrate=4800
//   ipport=2947
//
// RelaySettingsTable() lists every key with its default and meaning. A
// missing file or key gives the default. Qt-free.

#include <optional>
#include <string>
#include <vector>

#include "common/core/command_line.h"
#include "common/core/ini_document.h"
#include "common/core/settings_check.h"
#include "common/core/user_folders.h"
#include "relay/core/receiver_settings.h"
#include "relay/core/relay_protocol.h"

namespace relay {

struct RelaySettings {
  std::string device = kDefaultPortName;
  BaudRate baud_rate = BaudRate::k4800;
  RelayMode mode = RelayMode::kRecord;
  std::string tcp_port = "2947";
  // The addresses that port listens on, as relay/io/listen_addresses.h
  // reads them: "any" (every address), "" (127.0.0.1 and ::1), an address
  // or a host name.
  std::string ip_address = "any";
  // The JSON service (gpsd's protocol): its port, "0" for none, and the
  // address or host name it listens on, "any" for every address, empty for
  // the loopback addresses 127.0.0.1 and ::1.
  std::string json_port = "2948";
  std::string json_address;
  std::string simulated_position = kDefaultSimulatedPosition;
  // How many rotated debug logs are kept (debug00.log ...); 0 keeps all.
  int debug_log_files = 10;
  // The lines of the file that are not used, one sentence each, for the
  // user to see ("line 3: ipprot: no such key in [gpsd]; did you mean
  // ipport?"), and the values refused among them (common/core/settings_check.h).
  std::vector<std::string> warnings;
  std::vector<common::RefusedValue> refused;
};

// The keys of section "gpsd" (comport, device, baudrate, rawmode, ipport,
// ipaddress, jsonport, jsonaddress, simposition, debuglogfiles) with their
// defaults and meanings, as the usage lists them.
const common::SettingsTable& RelaySettingsTable();

// The settings of section "gpsd" of `ini`. Of comport only the low 8 bits
// count and 0 keeps the default; device wins over comport; a baudrate other
// than 1200, 2400, 4800 or 9600 is 4800; only rawmode exactly "yes" forwards
// the receiver's sentences; a port that is none is the default, and "00" is
// "0". Every line not used is a warning (a malformed simposition, a
// debuglogfiles below 0 or not a number, an unknown key, ...): the value
// used then is the default.
RelaySettings ReadRelaySettings(const common::IniDocument& ini);

// The TCP port a text names: a port as relay_link::ParsePortNumber reads it,
// or 0 (any free port); nullopt otherwise.
std::optional<uint16_t> ParseTcpPort(const std::string& text);

// The relay's command line for the parser and the usage text:
//   fixrelay [-d] [-s] [--config FILE] [--log-dir DIR] [--headless] [--help]
// with the monitor.ini keys and the exit codes.
const common::CommandSpec& RelayCommandSpec();

// The command line, the program name left out, read by RelayCommandSpec().
// "-d" (debug log) and "-s" (simulation) are operands: they count when they
// are the first or second of the words left once the options and their
// values are taken out; any other operand, or a third, is a usage error: an
// InvalidArgument that says what was wrong (unknown option, missing value,
// stray word).
struct RelayOptions {
  std::string config_path;
  std::string log_directory;
  bool headless = false;
  bool help = false;
  bool debug = false;
  bool simulation = false;
};
common::StatusOr<RelayOptions> ParseRelayArguments(const std::vector<std::string>& args);

// The system's folder for the debug log of root and of the service.
inline constexpr const char* kSystemLogDirectory = "/var/log/karvex";

// The debug log's folder when no --log-dir is given: the program's own
// folder when `beside_program` (it belongs to the user running the relay,
// common::FolderBelongsToUser, and can be written: a portable copy);
// otherwise kSystemLogDirectory for root, <state home>/karvex for anyone
// else.
std::string DefaultLogDirectory(const std::string& program_directory, bool beside_program,
                                bool root, const common::UserFolders& folders);

}  // namespace relay
