// The command dispatcher: each IPC request to the row of the command table that bears its name.
#pragma once

#include <memory>

#include "commands/command.h"
#include "commands/command_table.h"
#include "ipc/ipc.h"

namespace commands {

// Matches each request against the command table by its exact name. Task commands move into a
// task of the runtime; at-once commands are decoded, run and answered on the calling thread.
// Every request it accepts is answered exactly once, from whichever thread finishes it.
class Dispatcher {
 public:
  // The application's own table, command_table().
  explicit Dispatcher(const Context& context);
  Dispatcher(const Context& context, CommandTable table);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // False (and nothing answered) for a name outside the command table; the caller then answers
  // with ipc::command_not_found.
  bool dispatch(ipc::IpcRequest request);

 private:
  struct State;
  // Shared with the tasks in flight, which may outlive the dispatcher.
  std::shared_ptr<const State> state_;
};

}  // namespace commands
