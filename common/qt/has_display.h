#pragma once
// Whether a window can be opened: a display is named in the environment, or
// a Qt platform is chosen explicitly (e.g. offscreen). Without either, Qt
// aborts when the first window is made, so the programs check first and
// point to their window-less mode instead.

#include <cstdlib>

namespace common {

inline bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

}  // namespace common
