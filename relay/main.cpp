// fixrelay: reads a serial GPS receiver and relays its position to up to ten
// TCP clients. A small window by default; --headless runs the same relay as
// a service without any display.

#include <QApplication>
#include <QCoreApplication>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/core/command_line.h"
#include "common/core/decimal_separator.h"
#include "common/core/ini_document.h"
#include "common/core/settings_file.h"
#include "common/qt/has_display.h"
#include "common/qt/termination_signals.h"
#include "relay/core/relay_settings.h"
#include "relay/gui/fixrelay_window.h"
#include "relay/io/relay_service.h"

namespace {

using relay::RelayOptions;
using relay::RelayService;

// Where the relay takes its settings and writes its log, and what it read.
struct StartUp {
  RelayService::Config config;  // without its debug log, which the runner makes
  std::string config_file;      // empty: no file, defaults
  bool debug = false;           // "-d": write the debug log
  std::string log_directory;
};

std::string ProgramDirectory() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// Settles settings and folders; on failure the exit code in `exit_code`: 1
// for a settings file that is missing or cannot be used.
bool Prepare(const RelayOptions& options, StartUp& start, int& exit_code) {
  const std::string program_directory = ProgramDirectory();
  const relay::UserFolders folders = relay::UserFoldersFromEnvironment();
  // A file named with --config must be there and be usable; one that was
  // only looked for and found still has to be readable.
  common::IniDocument ini;
  common::Status loaded;
  if (!options.config_path.empty()) {
    start.config_file = options.config_path;
    loaded = common::LoadNamedSettingsFile(start.config_file, ini);
  } else {
    start.config_file =
        relay::FindConfigFile(relay::ConfigFileCandidates(program_directory, folders));
    loaded = ini.Load(start.config_file);
  }
  if (!loaded.ok()) {
    std::fprintf(stderr, "fixrelay: %s\n", loaded.message().c_str());
    exit_code = common::kExitFileError;
    return false;
  }
  RelayService::Config& config = start.config;
  config.settings = relay::ReadRelaySettings(ini);
  for (const std::string& warning : config.settings.warnings) {
    std::fprintf(stderr, "fixrelay: %s: %s\n", start.config_file.c_str(), warning.c_str());
  }
  config.simulation = options.simulation;
  start.debug = options.debug;
  start.log_directory = !options.log_directory.empty()
                            ? options.log_directory
                            : relay::DefaultLogDirectory(
                                  program_directory,
                                  ::access(program_directory.c_str(), W_OK) == 0, folders);
  config.decimal_separator = common::SystemDecimalSeparator();
  return true;
}

std::string SettingsNote(const StartUp& start) {
  const RelayService::Config& config = start.config;
  std::string note = "Settings: " + (start.config_file.empty() ? std::string("defaults (no monitor.ini found)")
                                                              : start.config_file);
  note += "\nReceiver: " + config.settings.device;
  note += "\nTCP port: " + config.settings.tcp_port;
  note += config.settings.mode == relay::RelayMode::kRaw ? " (raw NMEA)" : " (records)";
  note += "\nDebug log: " + start.log_directory + (start.debug ? "" : " (only with -d)");
  return note;
}

void PrintHelp(const StartUp& start) {
  std::printf("%s\nIn use now:\n", common::UsageText(relay::RelayCommandSpec()).c_str());
  const std::string note = SettingsNote(start);
  size_t begin = 0;
  while (begin <= note.size()) {
    const size_t end = note.find('\n', begin);
    std::printf("  %s\n", note.substr(begin, end - begin).c_str());
    if (end == std::string::npos) break;
    begin = end + 1;
  }
}

// The debug log in the folder of `start`, writing with -d only.
relay::DebugLog MakeDebugLog(const StartUp& start) {
  relay::DebugLog log(start.config.clock);
  log.SetLevel(start.debug ? 3 : 0);
  log.SetLogDirectory(start.log_directory);
  return log;
}

void Say(const QString& text) {
  std::fprintf(stderr, "fixrelay: %s\n", text.toLocal8Bit().constData());
}

int RunHeadless(int argc, char** argv, const StartUp& start) {
  QCoreApplication app(argc, argv);
  relay::DebugLog debug_log = MakeDebugLog(start);
  RelayService::Config config = start.config;
  config.debug_log = &debug_log;
  RelayService service(config);
  QObject::connect(&service, &RelayService::warning, Say);
  QObject::connect(&service, &RelayService::clientAccepted, [&](const QString& peer, int active) {
    Say(QStringLiteral("client %1 connected (%2 active)").arg(peer).arg(active));
  });
  QObject::connect(&service, &RelayService::clientRefused, [&](const QString& peer) {
    Say(QStringLiteral("client %1 refused: all %2 slots are taken").arg(peer).arg(relay::kMaxConnections));
  });
  QObject::connect(&service, &RelayService::clientDisconnected,
                   [&](const QString& peer, int active, const QString& reason) {
                     Say(QStringLiteral("client %1 disconnected: %2 (%3 active)")
                             .arg(peer, reason)
                             .arg(active));
                   });
  QObject::connect(&service, &RelayService::receiverOpenChanged,
                   [&](bool open, const QString& reason) {
                     const QString device = service.Receiver().PortName();
                     Say(open ? QStringLiteral("receiver %1 open").arg(device)
                              : QStringLiteral("receiver %1 not open: %2; trying again every %3 s")
                                    .arg(device, reason)
                                    .arg(start.config.beacon_interval_ms / 1000));
                   });
  const common::Status status = service.Start();
  if (!status.ok()) {
    std::fprintf(stderr, "fixrelay: %s\n", status.message().c_str());
    return common::kExitFileError;
  }
  Say(QStringLiteral("listening on TCP port %1%2").arg(service.ServerPort()).arg(
      start.config.simulation ? QStringLiteral(", simulation mode") : QString()));
  QObject::connect(&service, &RelayService::finished, &app, &QCoreApplication::quit);
  // A second signal while the clients are told good-bye changes nothing.
  common::CallOnTerminationSignals([&](int) { service.Shutdown(); });
  return app.exec();
}

int RunWindow(int argc, char** argv, const StartUp& start) {
  QApplication app(argc, argv);
  // The program ends when the clients have been told good-bye (closed()),
  // not when the window goes.
  QApplication::setQuitOnLastWindowClosed(false);
  relay::DebugLog debug_log = MakeDebugLog(start);
  RelayService::Config config = start.config;
  config.debug_log = &debug_log;
  RelayService service(config);
  QObject::connect(&service, &RelayService::warning, Say);
  relay::FixrelayWindow window(service, QString::fromStdString(SettingsNote(start)));
  window.show();
  const common::Status status = service.Start();
  if (!status.ok()) window.ShowListenError(QString::fromStdString(status.message()));
  QObject::connect(&window, &relay::FixrelayWindow::closed, &app, &QCoreApplication::quit);
  common::CallOnTerminationSignals([&](int) { window.close(); });
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  const RelayOptions options =
      relay::ParseRelayArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.error.empty()) {
    return common::ReportUsageError(relay::RelayCommandSpec(), options.error);
  }
  StartUp start;
  int exit_code = common::kExitOk;
  if (!Prepare(options, start, exit_code)) return exit_code;
  if (options.help) {
    PrintHelp(start);
    return common::kExitOk;
  }
  if (options.headless) return RunHeadless(argc, argv, start);
  if (!common::HasDisplay()) {
    std::fprintf(stderr, "fixrelay: no display to open the window on; use --headless\n");
    return common::kExitUsage;
  }
  return RunWindow(argc, argv, start);
}
