// The handler of the system's own IPC commands that the start-up installs in the shell.
#pragma once

#include <memory>
#include <string>

#include "lib.h"
#include "shell/shell.h"

namespace shell {

// Owns what the commands need for the life of the process (the runtime, the dispatcher); fails
// with the system's text when their threads cannot be created.
error::Expected<CommandHandler, std::string> make_command_handler(
    std::shared_ptr<const lib::ShellHandle> shell);

}  // namespace shell
