// The handler of the system's own IPC commands that the start-up installs in the shell.
#pragma once

#include <memory>

#include "lib.h"
#include "shell/shell.h"

namespace shell {

// Owns what the commands need for the life of the process (the runtime, the dispatcher).
CommandHandler make_command_handler(std::shared_ptr<const lib::ShellHandle> shell);

}  // namespace shell
