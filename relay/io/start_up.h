#pragma once
// What both of the relay's front-ends, the headless runner and the window,
// settle before the relay runs: the settings file and its settings, the log
// folder, and the debug log made from them; and how the program speaks on
// standard error ("fixrelay: ...").
//
// Qt Core only, so that the headless relay needs no more.

#include <QString>
#include <string>

#include "common/core/status.h"
#include "relay/core/debug_log.h"
#include "relay/core/relay_settings.h"
#include "relay/io/relay_service.h"

namespace relay {

// Where the relay takes its settings and writes its log, and what it read.
struct StartUp {
  RelayService::Config config;  // without its debug log, which MakeDebugLog makes
  std::string config_file;      // empty: no file, defaults
  bool debug = false;           // "-d": write the debug log
  std::string log_directory;
};

// The settings the command line and the folders name; says on standard
// error which lines of the file cannot be used. A settings file that is
// missing or cannot be used is an error naming it, and the relay cannot run.
common::StatusOr<StartUp> PrepareStartUp(const RelayOptions& options);

// Which settings file, receiver, port and log folder are in use, a line
// each: the window's tool tip and the end of --help.
std::string SettingsNote(const StartUp& start);

// The usage and SettingsNote on standard output.
void PrintHelp(const StartUp& start);

// The debug log in the folder of `start` (made when missing), writing only
// with -d.
DebugLog MakeDebugLog(const StartUp& start);

// "fixrelay: " and `text` as a line on standard error.
void SayOnStandardError(const QString& text);

}  // namespace relay
