#pragma once
// The relay with its window, the part of fixrelay that needs Qt Gui and Qt
// Widgets. It is built as a plugin, fixrelay_window.so, which fixrelay
// loads only when a window is asked for, so that `fixrelay --headless`
// never loads those libraries. The plugin lies in lib/karvex/ beside the
// folder of the program, in the build tree as installed (CMakeLists.txt).
//
// Runs the service under a FixrelayWindow until the window is closed (or
// SIGINT, SIGTERM or SIGHUP close it) and every client has been told good-bye;
// warnings go to standard error. A port it cannot listen on is shown in a
// message box and the relay runs on.

#include "relay/io/start_up.h"

// The plugin's one entry, found by this name.
inline constexpr char kRunWindowModeSymbol[] = "RunFixrelayWindowMode";

// `argc` and `argv` go to the application object and must outlive the call.
// REQUIRES: a display (common::HasDisplay()); no application object yet.
extern "C" int RunFixrelayWindowMode(int* argc, char** argv, const relay::StartUp* start);
using RunWindowModeFunction = int (*)(int*, char**, const relay::StartUp*);
