#pragma once

namespace rzk {
// Creates the application and every window, shows the main window and runs
// the event loop until it closes.
int RunProgram(int argc, char** argv);
}  // namespace rzk
