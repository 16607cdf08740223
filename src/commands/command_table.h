// The application's command table: one row per IPC command whose body exists.
#pragma once

#include <vector>

#include "commands/command.h"

namespace commands {

using CommandTable = std::vector<Command>;

CommandTable command_table();

}  // namespace commands
