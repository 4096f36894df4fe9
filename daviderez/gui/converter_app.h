#pragma once
// Starts the converter's window: creates the application, the main window,
// the check window and the choice dialog, shows the main window and runs the
// event loop until it is closed. Returns the exit code.

namespace daviderez {

int RunConverterWindow(int argc, char** argv);

}  // namespace daviderez
