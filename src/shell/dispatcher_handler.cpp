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
  Commands(std::unique_ptr<runtime::Runtime> started_runtime,
           std::unique_ptr<services::download::Network> started_network,
           std::shared_ptr<const lib::ShellHandle> shell)
      : runtime(std::move(started_runtime)),
        network(std::move(started_network)),
        dispatcher(commands::Context{*runtime, std::move(shell), *network}) {}
  std::unique_ptr<runtime::Runtime> runtime;
  std::unique_ptr<services::download::Network> network;
  lib::Dispatcher dispatcher;
};

}  // namespace

error::Expected<CommandHandler, std::string> make_command_handler(
    std::shared_ptr<const lib::ShellHandle> shell) {
  auto runtime = runtime::Runtime::start();
  if (!runtime) return error::unexpected("cannot start the command runtime: " + runtime.error());
  auto network = services::download::Network::start();
  if (!network) return error::unexpected("cannot start the network thread: " + network.error());
  auto commands =
      std::make_shared<Commands>(std::move(*runtime), std::move(*network), std::move(shell));
  return CommandHandler{[commands](lib::IpcRequest request) {
                          return commands->dispatcher.dispatch(std::move(request));
                        },
                        [commands](std::move_only_function<void()> work) {
                          commands->runtime->spawn(std::move(work));
                        }};
}

}  // namespace shell
