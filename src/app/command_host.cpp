#include "app/command_host.h"

#include <utility>

#include "commands/command.h"

namespace app {

CommandHost::CommandHost(std::unique_ptr<runtime::Runtime> runtime,
                         std::unique_ptr<services::download::Network> network,
                         std::shared_ptr<const ipc::ShellHandle> shell)
    : runtime_(std::move(runtime)),
      network_(std::move(network)),
      dispatcher_(commands::Context{*runtime_, std::move(shell), *network_}) {}

error::Expected<std::unique_ptr<CommandHost>, std::string> CommandHost::start(
    std::shared_ptr<const ipc::ShellHandle> shell) {
  auto runtime = runtime::Runtime::start();
  if (!runtime) return error::unexpected("cannot start the command runtime: " + runtime.error());
  auto network = services::download::Network::start();
  if (!network) return error::unexpected("cannot start the network thread: " + network.error());
  return std::unique_ptr<CommandHost>(
      new CommandHost(std::move(*runtime), std::move(*network), std::move(shell)));
}

void CommandHost::handle(ipc::IpcRequest request) {
  // The dispatcher takes the request whole; an unknown name comes back unanswered.
  std::string name = request.name;
  ipc::Responder respond = request.respond;
  if (!dispatcher_.dispatch(std::move(request))) {
    respond(commands::reject_text(ipc::command_not_found(name)));
  }
}

void CommandHost::spawn(std::move_only_function<void()> work) {
  runtime_->spawn(std::move(work));
}

}  // namespace app
