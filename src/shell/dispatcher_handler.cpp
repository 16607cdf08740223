// The system's command dispatcher as the shell's handler of IPC calls.
#include <memory>
#include <utility>

#include "commands/command.h"
#include "runtime/runtime.h"
#include "services/download/network.h"
#include "shell/command_handler.h"

namespace shell {
namespace {

// The runtime, the network thread and the dispatcher live as long as the shell; the process ends
// without waiting for commands still running.
struct Commands {
  explicit Commands(std::shared_ptr<const lib::ShellHandle> shell)
      : dispatcher(commands::Context{runtime, std::move(shell), network}) {}
  runtime::Runtime runtime;
  services::download::Network network;
  lib::Dispatcher dispatcher;
};

}  // namespace

CommandHandler make_command_handler(std::shared_ptr<const lib::ShellHandle> shell) {
  auto commands = std::make_shared<Commands>(std::move(shell));
  return CommandHandler{[commands](lib::IpcRequest request) {
                          return commands->dispatcher.dispatch(std::move(request));
                        },
                        [commands](std::move_only_function<void()> work) {
                          commands->runtime.spawn(std::move(work));
                        }};
}

}  // namespace shell
