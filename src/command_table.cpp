#include "command_table.h"

#include "commands/command.h"

namespace lib {

// Each row: commands::task<Result, Args...>(name, {keys...}, body) for a command that runs as a
// task, commands::at_once<Result, Args...>(name, {keys...}, body) for one answered at once.
CommandTable command_table() {
  CommandTable table;
  return table;
}

}  // namespace lib
