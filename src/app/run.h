// The process start-up of the desktop application: plugins, the system's commands, the shell
// context on its own thread, and the shell's event loop.
#pragma once

namespace app {

// Returns the process exit status.
int run(int argc, char** argv);

}  // namespace app
