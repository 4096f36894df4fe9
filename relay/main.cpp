// fixrelay: reads a serial GPS receiver and relays its position to up to ten
// TCP clients. A small window by default; --headless runs the same relay as
// a service without any display.
//
// This program links Qt Core and Qt Network only. The window lives in a
// plugin (relay/gui/window_mode.h) that is loaded when a window is asked
// for, so the headless relay never maps Qt Gui or Qt Widgets.

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/core/command_line.h"
#include "common/qt/has_display.h"
#include "relay/cli/headless_mode.h"
#include "relay/core/relay_settings.h"
#include "relay/gui/window_mode.h"
#include "relay/io/start_up.h"

#ifndef FIXRELAY_WINDOW_PLUGIN
#error "FIXRELAY_WINDOW_PLUGIN names the window plugin relative to the program's folder"
#endif

namespace {

// Loads the window plugin and runs the window; the plugin stays loaded for
// the rest of the process.
int RunWindowFromPlugin(int& argc, char** argv, const relay::StartUp& start) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string plugin = (exe.parent_path() / FIXRELAY_WINDOW_PLUGIN).lexically_normal();
  void* library = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto run = library == nullptr ? nullptr
                                : reinterpret_cast<RunWindowModeFunction>(
                                      ::dlsym(library, kRunWindowModeSymbol));
  if (run == nullptr) {
    std::fprintf(stderr, "fixrelay: cannot load the window: %s; use --headless\n", ::dlerror());
    return common::kExitFileError;
  }
  return run(&argc, argv, &start);
}

}  // namespace

int main(int argc, char** argv) {
  const common::StatusOr<relay::RelayOptions> parsed =
      relay::ParseRelayArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.ok()) {
    return common::ReportUsageError(relay::RelayCommandSpec(), parsed.status().message());
  }
  const relay::RelayOptions& options = *parsed;
  const common::StatusOr<relay::StartUp> prepared = relay::PrepareStartUp(options);
  if (!prepared.ok()) {
    std::fprintf(stderr, "fixrelay: %s\n", prepared.status().message().c_str());
    return common::kExitFileError;
  }
  const relay::StartUp& start = *prepared;
  if (options.help) {
    relay::PrintHelp(start);
    return common::kExitOk;
  }
  if (options.headless) return relay::RunHeadlessMode(argc, argv, start);
  if (!common::HasDisplay()) {
    std::fprintf(stderr, "fixrelay: no display to open the window on; use --headless\n");
    return common::kExitUsage;
  }
  return RunWindowFromPlugin(argc, argv, start);
}
